// tolm: play, analyse and test the engine from a shell.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "host/common.h"
#include "host/datafolders.h"
#include "host/enginelibrary.h"
#include "host/verbs.h"
#include "interface/settings.h"
#include "notation/fen.h"
#include "notation/shown.h"

namespace {

struct Verb {
    const char* name;
    int (*run)(const Args&);
    const char* usage;
};

const Verb verbs[] = {
    {"play", playverb,
     "play [--black|--white] [--time S] [--from FEN|FILE]\n"
     "                                      a game against the engine (help in the game)"},
    {"move", moveverb, "move POSITION [--time S]            the engine's move"},
    {"analyze", analyzeverb,
     "analyze POSITION [--depth N | --time S]\n"
     "                                      the static and searched value, the variation"},
    {"eval", evalverb, "eval POSITION                       the engine's static evaluation"},
    {"show", showverb, "show POSITION                       the board, the FEN and the hash keys"},
    {"moves", movesverb, "moves POSITION                      the legal moves of the side to move"},
    {"perft", perftverb, "perft [FEN] DEPTH                   leaf counts of the move tree, depth by depth"},
    {"bench", benchverb, "bench [DEPTH] [--db]                the fixed search benchmark: nodes and speed"},
    {"dbgen", dbgenverb,
     "dbgen [--pieces N] [--threads T] [--out DIR] [--only CLASS | --plan] [--keep-work] [--memory GB]\n"
     "                                      builds the endgame database (default 6 pieces, db/ of the data folder)"},
    {"db", dbverb, "db info | db lookup FEN             the installed database, a position's value in it"},
    {"dbverify", dbverifyverb, "dbverify [DIR] [--threads T]        checks the endgame database files"},
    {"match", matchverb, "match ENGINE_A ENGINE_B [OPTIONS]   a match over the three-move openings (--help)"},
    {"adapter", adapterverb, "adapter                             the engine behind the match's line protocol"},
    {"book", bookverb,
     "book build|show|stats [OPTIONS]     the opening book: build one, look into one (book SUBCOMMAND --help)"},
    {"serve", serveverb, "serve [--port P] [--open]            the board in the browser, on 127.0.0.1"},
    {"selfplay", selfplayverb,
     "selfplay [--games N | --positions N] [--depth D] [OPTIONS] | selfplay stats FILE\n"
     "                                      training positions from games against itself (--help)"},
    {"config", configverb, "config [get NAME | set NAME VALUE]  the engine's settings"},
    {"about", aboutverb, "about                               the engine's about text"},
};

int usage()
{
    FILE* out = stdout;
    std::fprintf(out, "usage: tolm [--engine LIBRARY] [--data FOLDER] [--verbose] VERB [ARGS]\n\nverbs:\n");
    for (const Verb& v : verbs)
        std::fprintf(out, "  %s\n", v.usage);
    std::fprintf(out, "\na POSITION is a FEN such as %s (the start: black to move), or a PDN file:\n", STARTFEN);
    std::fprintf(out, "the end of its first game, or of --game N, or the position after move --after N\n");
    std::fprintf(out, "the data folder (db/ and engines/) is --data, else $TOLM_DATA, else the current directory\n"
                      "when it holds db/ or engines/, else the user's ($XDG_DATA_HOME/tolm, default\n"
                      "~/.local/share/tolm) when it does, else an installation's shared folder\n");
    std::fprintf(out, "tolm --version prints the version\n");
    std::fprintf(out, "--verbose shows the engine's own messages (what it reads at start-up) on standard error\n");
    std::fprintf(out, "tolm VERB --help lists a verb's options\n");
    return 0;
}

// "--engine X", "--engine=X" and the same for --data; --verbose.
bool globaloption(const std::string& word)
{
    if (word == "--verbose")
        return true;
    for (const char* name : {"--engine", "--data"}) {
        size_t n = std::strlen(name);
        if (word.compare(0, n, name) == 0 && (word.size() == n || word[n] == '='))
            return true;
    }
    return false;
}

// A standard stream the command was started without would hand its number
// to the next file opened, and what is printed would land in that file (a
// game file, say). Each takes /dev/null instead; standard output opened for
// reading only, so that writes to it still fail and are seen to.
void holdstandardstreams()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int null = open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    holdstandardstreams();
    if (argc > 0 && argv[0] != nullptr)
        invokedas = argv[0];
    inithashkeys();
    initbitcount();
    if (const char* data = std::getenv("TOLM_DATA"))
        datafolder = environmentdata = data;
    // The options every verb takes may also come before the verb; the verb
    // reads them with its own, so a repeated one is refused there.
    Args leading;
    int i = 1;
    while (i < argc && globaloption(argv[i])) {
        leading.push_back(argv[i]);
        if (std::strcmp(argv[i], "--verbose") != 0 && std::strchr(argv[i], '=') == nullptr && i + 1 < argc)
            leading.push_back(argv[++i]);
        i++;
    }
    if (i >= argc)
        return fail("usage: tolm [--engine LIBRARY] [--data FOLDER] VERB [ARGS]; tolm --help lists the verbs");
    std::string name = argv[i];
    if (name == "help" || name == "--help" || name == "-h")
        return usage();
    if (name == "--version" || name == "version") {
        // The release's version, then the version text the engine gives
        // game programs, which does not follow it: a constant of the engine
        // this command is built with, so that printing it starts no engine.
        std::printf("tolm %s (engine %s)\n", TOLM_VERSION, VERSIONTEXT);
        return 0;
    }
    Args args = leading;
    args.insert(args.end(), argv + i + 1, argv + argc);
    for (const Verb& v : verbs) {
        if (name != v.name)
            continue;
        // A file system fault no verb foresaw (a name too long, a folder
        // that cannot be listed) is a one-line reason, not an abort.
        try {
            return v.run(args);
        } catch (const std::filesystem::filesystem_error& e) {
            std::string paths = e.path1().empty() ? "" : " (" + shown(e.path1().string(), 200) + ")";
            return fail(shown(e.code().message(), 200) + paths);
        }
    }
    std::fprintf(stderr, "tolm: unknown verb '%s'; tolm --help lists them\n", shown(name).c_str());
    return EXIT_USAGE;
}
