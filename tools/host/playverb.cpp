// A game against the engine in the terminal.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "host/breakkeeper.h"
#include "host/common.h"
#include "host/datafolders.h"
#include "host/datainuse.h"
#include "host/dbchecks.h"
#include "host/diagram.h"
#include "host/enginemove.h"
#include "host/gamefile.h"
#include "host/gamewriter.h"
#include "host/lineinput.h"
#include "host/searchoptions.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "host/verdict.h"
#include "notation/fen.h"
#include "notation/gamerecord.h"
#include "notation/notation.h"
#include "notation/shown.h"

namespace fs = std::filesystem;

namespace {

// Where a game nobody named a file for is kept: games.pdn in the user's
// data folder, never in whatever folder tolm was started from (a checkout
// would get an untracked file). Only without a home folder is it the
// current folder's tolm-games.pdn.
std::string defaultfile()
{
    std::string folder = userdatafolder();
    return folder.empty() ? "tolm-games.pdn" : folder + "/games.pdn";
}

struct Options {
    bool black = false, white = false;
    double seconds = 1.0;
    std::string from;
    int game = 1;
    int after = 0;
};

// Where the game was last written, or the file it was loaded from: a
// later save to the same file rewrites it in place, as long as the file
// still holds it there.
struct SavedAt {
    std::string name;  // as the user gave it
    std::string path;
    long offset = -1;     // where the game starts in the file
    std::string text;     // what was written there, or read from there
    bool written = true;  // false for the file a game was loaded from
};

// Columns of the terminal on standard output: its size, else $COLUMNS,
// else 80.
int terminalwidth()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        return size.ws_col;
    int columns = 0;
    const char* given = std::getenv("COLUMNS");
    if (given && readint(given, 2, 10000, &columns))
        return columns;
    return 80;
}

std::string trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The game of a file up to a ply, and the tags it keeps.
GameRecord fromfile(const FileGame& g, size_t plies)
{
    GameRecord game;
    game.start(g.start, g.colour);
    for (size_t i = 0; i < plies; i++)
        game.play(g.moves[i]);
    game.tags = g.pdn;
    return game;
}

class Session {
public:
    // game is the game to go on with, kept where it came from.
    Session(const Engine& engine, const Options& o, const std::string& home, const GameRecord& game)
        : engine_(engine), human_(o.white ? WHITE : BLACK), seconds_(o.seconds), home_(home), game_(game)
    {
        char reply[TOLM_REPLYSIZE] = "";
        if (engine.enginecommand && engine.enginecommand("name", reply) && reply[0]) {
            reply[TOLM_REPLYSIZE - 1] = '\0';
            enginename_ = reply;
        }
        const char* user = std::getenv("USER");
        username_ = user && *user ? user : "Player";
    }

    int run();
    // The whole game g of the file name: save to that file puts it back in
    // its place.
    void camefrom(const std::string& name, const FileGame& g);

private:
    const Engine& engine_;
    int human_;
    double seconds_;
    std::string home_;  // the folder tolm was started from
    std::string enginename_ = "tolm";
    std::string username_;
    GameRecord game_;
    int requestflags_ = TOLM_NEWGAME;
    bool turned_ = false;
    bool announced_ = false;  // the end of the game has been shown
    std::string verdict_;     // the engine's claim last shown
    int changes_ = 0, savedchanges_ = 0;
    SavedAt saved_;

    std::string pathof(const std::string& name) const;
    std::vector<Move> legal() const { return squareorder(game_.now().p, game_.now().colour); }
    bool unsaved() const { return !game_.moves.empty() && changes_ != savedchanges_; }
    void changed() { changes_++; }
    void showboard() const;
    void help() const;
    void listmoves() const;
    bool enginemoves();
    void command(const std::string& line, bool* quit);
    // Writes the game into the file name names, or says why it cannot.
    // asked: the user named the file; only then does a loaded game go back
    // into the file it came from.
    bool save(const std::string& name, bool asked = true);
    // The game into the default file, when its own cannot take it.
    bool savetofallback();
    // A break (Ctrl-C) keeps the game as quit would without asking.
    void preparebreak() const;
    // Where a game goes that nobody names a file for: where it was saved
    // last, else the default file (never, unasked, the file it came from).
    std::string keepname() const { return saved_.path.empty() || !saved_.written ? defaultfile() : saved_.name; }
    void load(const std::string& name, int number);
    void loadinto(const FileGame& g, size_t plies);
    // False when the game could be kept nowhere.
    bool keep();
    bool keepbeforeleaving();
    // Standard output is gone: the game is kept without asking.
    bool keepwithoutoutput();
    PdnGame record() const;
};

std::string Session::pathof(const std::string& name) const
{
    // The engine runs in the data folder; files the user names are where
    // the user is.
    fs::path p(name);
    return p.is_absolute() ? name : (fs::path(home_) / p).string();
}

void Session::showboard() const
{
    const Ply& n = game_.now();
    std::printf("\n%smove %d, %s to move\n", diagram(n.p, turned_).c_str(), game_.movenumber(), sidename(n.colour));
}

void Session::help() const
{
    std::printf("Type a move as 11-15, a capture as 22x15 or by its full path 9x18x27.\n"
                "  moves          list the legal moves\n"
                "  hint           the engine's move for you, not played\n"
                "  undo [N]       take back your last move (or your last N), and the replies\n"
                "  new            a new game from the start\n"
                "  save FILE      write the game to a PDN file (added to a file of other games)\n"
                "  load FILE [N]  go on from the end of game N (default 1) of a PDN file\n"
                "  record         the game so far as PDN\n"
                "  fen            the position as a FEN\n"
                "  time S         the engine's time a move, in seconds\n"
                "  flip           turn the board round\n"
                "  quit           leave (an unsaved game is offered to be saved)\n");
}

void Session::listmoves() const
{
    std::vector<Move> moves = legal();
    const Ply& n = game_.now();
    if (moves.empty()) {
        std::printf("%s has no legal move\n", sidename(n.colour));
        return;
    }
    std::printf("legal moves:");
    for (const Move& m : moves)
        std::printf(" %s", movenotation(n.p, n.colour, m).c_str());
    std::printf("\n");
}

PdnGame Session::record() const
{
    std::string black = human_ == BLACK ? username_ : enginename_;
    std::string white = human_ == WHITE ? username_ : enginename_;
    return game_.pdn(black, white);
}

bool Session::save(const std::string& name, bool asked)
{
    std::string path = pathof(name);
    // The default file's folder is made the first time; a folder the user
    // named must be there.
    if (name == defaultfile()) {
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
    }
    std::string text = formatpdn(record());
    bool again = path == saved_.path && (saved_.written || asked);
    long at = writegame(path.c_str(), again ? saved_.offset : -1, saved_.text.data(), again ? saved_.text.size() : 0,
                        text.data(), text.size());
    if (at < 0) {
        std::printf("cannot write %s: %s\n", shown(name, 200).c_str(),
                    errno == EINVAL ? "not a regular file" : std::strerror(errno));
        return false;
    }
    saved_ = {name, path, at, text};
    savedchanges_ = changes_;
    std::printf("game saved to %s\n", shown(name, 200).c_str());
    return true;
}

bool Session::savetofallback()
{
    std::string file = defaultfile();
    if (pathof(file) == pathof(keepname()))
        return false;
    return save(file, false);
}

void Session::preparebreak() const
{
    if (!unsaved()) {
        nothingonbreak();
        return;
    }
    BreakKeep k;
    k.path = pathof(keepname());
    if (k.path == saved_.path && saved_.written) {
        k.offset = saved_.offset;
        k.previous = saved_.text;
    }
    k.text = formatpdn(record());
    k.message = "\ntolm: the game is kept in " + shown(keepname(), 200) + "\n";
    k.fallback = pathof(defaultfile());
    k.fallbackmessage = "\ntolm: the game is kept in " + shown(k.fallback, 200) + "\n";
    k.lostmessage = "\ntolm: the game could not be kept: " + shown(keepname(), 200) +
                    (k.fallback == k.path ? "" : " and " + shown(k.fallback, 200)) + " cannot be written\n";
    keeponbreak(k);
}

void Session::loadinto(const FileGame& g, size_t plies)
{
    game_ = fromfile(g, plies);
    requestflags_ = TOLM_NEWGAME;  // the engine's record is of another game
    announced_ = false;
    verdict_.clear();
    saved_ = {};
    changed();
    savedchanges_ = changes_;  // it is kept in its file
}

void Session::camefrom(const std::string& name, const FileGame& g)
{
    saved_ = {name, pathof(name), static_cast<long>(g.pdn.begin), g.text, false};
}

void Session::load(const std::string& name, int number)
{
    FileGame g;
    std::string error;
    bool loaded = false;
    try {
        loaded = loadgame(pathof(name), number, &g, &error);
    } catch (const std::bad_alloc&) {
        // Whatever the file holds, the game in progress goes on.
        error = "cannot read " + shown(name, 200) + ": out of memory";
    }
    if (!loaded) {
        // Named as the user named it.
        std::string full = shown(pathof(name), 200);
        size_t at = error.find(full);
        if (at != std::string::npos)
            error.replace(at, full.size(), shown(name, 200));
        std::printf("%s\n", error.c_str());
        return;
    }
    if (!keep())
        return;
    loadinto(g, g.moves.size());
    camefrom(name, g);
    std::printf("game %d of %s: %zu plies, %s to move\n", number, shown(name, 200).c_str(), g.moves.size(),
                sidename(game_.now().colour));
    showboard();
}

// A game about to be replaced is kept where it was saved, else in the
// default file; when neither takes it, it stays.
bool Session::keep()
{
    if (!unsaved() || save(keepname(), false) || savetofallback())
        return true;
    std::printf("the game is not replaced: it cannot be kept (save it to a file that can be written)\n");
    return false;
}

bool Session::keepwithoutoutput()
{
    std::fprintf(stderr, "tolm: standard output is closed\n");
    if (!unsaved())
        return true;
    bool kept = save(keepname(), false) || savetofallback();
    if (kept)
        std::fprintf(stderr, "tolm: the game is kept in %s\n", shown(saved_.name, 200).c_str());
    else
        std::fprintf(stderr, "tolm: the game could not be kept:\n%s", formatpdn(record()).c_str());
    return kept;
}

bool Session::keepbeforeleaving()
{
    if (!unsaved())
        return true;
    std::string answer;
    std::string fallback = keepname();
    std::string prompt =
        "The game is not saved. Save it to (Enter: " + shown(fallback, 200) + ", a file name, or no): ";
    bool answered = readuserline(prompt.c_str(), &answer);
    answer = trimmed(answer);
    if (!answered)
        std::printf("\n");
    if (answered && (answer == "no" || answer == "n")) {
        std::printf("the game is not kept\n");
        return true;
    }
    // A name that cannot be written does not lose the game either: where
    // it was saved last, else the default file, else standard error and a
    // failing exit.
    if (save(answer.empty() ? fallback : answer, !answer.empty()) || (!answer.empty() && save(fallback, false)) ||
        savetofallback())
        return true;
    std::fprintf(stderr, "tolm: the game could not be kept in any file; here it is:\n%s", formatpdn(record()).c_str());
    return false;
}

bool Session::enginemoves()
{
    bool terminal = isatty(STDOUT_FILENO);
    const Ply n = game_.now();
    EngineReply reply;
    std::string error;
    // The line overwrites itself only while it fits on one row.
    int width = terminal ? terminalwidth() - 1 : 0;
    auto show = [&](const std::string& line) {
        if (terminal)
            std::printf("\r\033[K%.*s", width, line.c_str());
        std::fflush(stdout);
    };
    if (!enginemove(engine_, n.p, n.colour, seconds_, requestflags_, show, &reply, &error)) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return false;
    }
    requestflags_ = 0;
    if (terminal)
        std::printf("\r\033[K");
    std::printf("%s\n", reply.report.c_str());
    if (!reply.moved) {
        std::printf("The engine did not move.\n");
        return false;
    }
    std::printf("engine plays %d%s %s\n", game_.movenumber(), n.colour == BLACK ? "." : "...",
                movenotation(n.p, n.colour, reply.move).c_str());
    game_.play(reply.move);
    changed();
    // A result is announced as proven only when the database or a decided
    // value proves it; else it is the engine's judgement.
    char answer[TOLM_REPLYSIZE] = "";
    std::string lookup = "dblookup " + formatfen(game_.now().p, game_.now().colour);
    if (!engine_.enginecommand || !engine_.enginecommand(lookup.c_str(), answer))
        answer[0] = '\0';
    answer[TOLM_REPLYSIZE - 1] = '\0';
    int value = 0;
    bool hasvalue = reportvalue(reply.report, &value);
    std::string claim = verdict(n.colour, reply.result, hasvalue, value, answer);
    // Said again only when it changes (the value alone is no news).
    std::string gist = claim.substr(0, claim.find(" (value"));
    if (!claim.empty() && gist != verdict_)
        std::printf("%s\n", claim.c_str());
    verdict_ = gist;
    if (reply.result == TOLM_DRAW) {
        game_.enginedraw = true;
        if (std::string(answer) == "draw")
            std::printf("The endgame database holds this position as a draw.\n");
    }
    return true;
}

void Session::command(const std::string& line, bool* quit)
{
    std::istringstream words(line);
    std::string verb, arg1, arg2, extra;
    words >> verb >> arg1 >> arg2 >> extra;
    auto needs = [&](bool ok, const char* form) {
        if (!ok)
            std::printf("usage: %s\n", form);
        return ok;
    };
    if (verb == "quit" || verb == "exit") {
        *quit = true;
    } else if (verb == "help") {
        help();
    } else if (verb == "moves") {
        listmoves();
    } else if (verb == "fen") {
        std::printf("%s\n", formatfen(game_.now().p, game_.now().colour).c_str());
    } else if (verb == "record") {
        std::printf("%s", formatpdn(record()).c_str());
    } else if (verb == "flip") {
        turned_ = !turned_;
        showboard();
    } else if (verb == "time") {
        double s;
        if (needs(!arg1.empty() && arg2.empty(), "time SECONDS")) {
            if (readseconds(arg1, 3600, &s)) {
                seconds_ = s;
                std::printf("the engine thinks %g s a move\n", s);
            } else {
                std::printf("time takes a number of seconds above 0 and at most 3600\n");
            }
        }
    } else if (verb == "save") {
        if (needs(!arg1.empty() && arg2.empty(), "save FILE"))
            save(arg1);
    } else if (verb == "load") {
        int number = 1;
        if (needs(!arg1.empty() && extra.empty(), "load FILE [N]")) {
            if (!arg2.empty() && !readint(arg2, 1, 1000000, &number))
                std::printf("the game number is a whole number from 1\n");
            else
                load(arg1, number);
        }
    } else if (verb == "new") {
        if (!keep())
            return;
        Position start;
        int colour, status;
        readposition(STARTFEN, &start, &colour, &status);
        game_.start(start, colour);
        requestflags_ = TOLM_NEWGAME;
        announced_ = false;
        verdict_.clear();
        saved_ = {};
        changed();
        savedchanges_ = changes_;
        showboard();
    } else if (verb == "undo") {
        int times = 1;
        if (!needs(arg2.empty(), "undo [N]"))
            return;
        if (!arg1.empty() && !readint(arg1, 1, 1000000, &times)) {
            std::printf("undo takes the number of your moves to take back, a whole number from 1\n");
            return;
        }
        // Back to the user's previous turn, times over: end is the number
        // of positions kept.
        size_t end = game_.plies.size();
        int undone = 0;
        for (; undone < times; undone++) {
            size_t k = end - 1;
            while (k > 0 && game_.plies[k - 1].colour != human_)
                k--;
            if (k == 0)
                break;
            end = k;
        }
        if (undone == 0) {
            std::printf("nothing to take back\n");
            return;
        }
        if (undone < times)
            std::printf("only %d of your moves to take back\n", undone);
        game_.takeback(game_.plies.size() - end);
        changed();
        requestflags_ = TOLM_NEWGAME;  // the engine's record no longer matches
        announced_ = false;
        showboard();
    } else if (verb == "hint") {
        if (!game_.ending().empty()) {
            std::printf("the game is over\n");
            return;
        }
        EngineReply reply;
        std::string error;
        const Ply& n = game_.now();
        if (!enginemove(engine_, n.p, n.colour, seconds_, requestflags_, nullptr, &reply, &error) || !reply.moved) {
            std::printf("no hint: %s\n", error.empty() ? "the engine did not move" : error.c_str());
            return;
        }
        // The engine took the hint for a move played: its record must
        // start again from the real game.
        requestflags_ = TOLM_NEWGAME;
        std::printf("hint: %s (%s)\n", movenotation(n.p, n.colour, reply.move).c_str(), resultname(reply.result));
    } else if (!game_.ending().empty()) {
        std::printf("the game is over: type new, undo, load, save or quit\n");
    } else {
        std::vector<Move> moves = legal();
        std::string error;
        int index = findmove(game_.now().p, game_.now().colour, moves, line, &error);
        if (index < 0) {
            std::printf("%s\n", error.c_str());
            listmoves();
            return;
        }
        game_.play(moves[static_cast<size_t>(index)]);
        changed();
        showboard();
    }
}

int Session::run()
{
    std::printf("You play %s, the engine plays %s with %g s a move. Black's men start on 1-12 at the top.\n",
                sidename(human_), sidename(human_ ^ 3), seconds_);
    help();
    showboard();
    catchbreaks();
    while (true) {
        preparebreak();
        std::string end = game_.ending();
        if (!end.empty() && !announced_) {
            std::printf("Game over: %s.\n", end.c_str());
            announced_ = true;
        }
        if (end.empty() && game_.now().colour != human_) {
            if (!enginemoves()) {
                keepbeforeleaving();
                return 1;
            }
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                keepwithoutoutput();
                return 1;
            }
            showboard();
            continue;
        }
        std::string prompt = end.empty() ? std::string("your move (") + sidename(human_) + "): " : "> ";
        std::string line;
        if (!readuserline(prompt.c_str(), &line)) {
            std::printf("\n");
            return keepbeforeleaving() ? 0 : 1;
        }
        line = trimmed(line);
        if (line.empty())
            continue;
        bool quit = false;
        command(line, &quit);
        // Before the output goes out: a reader gone raises SIGPIPE there.
        preparebreak();
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            keepwithoutoutput();
            return 1;
        }
        if (quit)
            return keepbeforeleaving() ? 0 : 1;
    }
}

// The game --from names: a FEN, or a PDN file's game up to its end or to
// the end of move --after.
// *whole is set to the file's game, and *goeson, when the game goes on
// from its end.
bool startgame(const Options& o, GameRecord* game, FileGame* whole, bool* goeson, std::string* error)
{
    std::error_code ec;
    *goeson = false;
    if (!o.from.empty() && !isfen(o.from) && fs::exists(o.from, ec)) {
        FileGame g;
        if (!loadgame(o.from, o.game, &g, error))
            return false;
        size_t plies = g.moves.size();
        if (o.after && !pliesaftermove(g, o.after, &plies, error))
            return false;
        *game = fromfile(g, plies);
        *goeson = plies == g.moves.size();
        *whole = g;
        return true;
    }
    Position start;
    int colour;
    if (!readsetup(o.from.empty() ? STARTFEN : o.from, o.game, o.after, &start, &colour, error))
        return false;
    game->start(start, colour);
    return true;
}

}  // namespace

int playverb(const Args& args)
{
    VerbLine line("play", "A game against the engine in the terminal (type help in the game for its commands).");
    Options o;
    CLI::Option* black = line.app.add_flag("--black", o.black, "you play black, who moves first (the default)");
    line.app.add_flag("--white", o.white, "you play white")->excludes(black);
    line.app.add_option("--time", o.seconds, "the engine's seconds a move (default 1)")->check(seconds(3600));
    line.app.add_option("--from", o.from, "start from a FEN, or go on from the end of a PDN file's game")
        ->type_name("FEN|FILE");
    line.app.add_option("--game", o.game, "the game of the --from file (default 1)")->check(wholenumber(1, 1000000));
    line.app.add_option("--after", o.after, "go on from the position after move N of that game")
        ->check(wholenumber(1, 100000));
    SearchOptions search(line.app);
    int status;
    if (!line.read(args, &status))
        return status;
    GameRecord game;
    std::string error;
    FileGame whole;
    bool goeson = false;
    if (!startgame(o, &game, &whole, &goeson, &error))
        return line.refuse(error);
    std::error_code ec;
    std::string home = fs::current_path(ec).string();
    // The first check of a large database takes a while: it says so here.
    checkdatabase(stdout);
    const Engine* engine = search.startengine("getmove", &status);
    if (engine == nullptr)
        return status;
    std::printf("%s%s", datainuse(*engine).c_str(), refusedlines().c_str());
    std::string inuse = SearchOptions::inuse(*engine);
    if (!inuse.empty())
        std::printf("Searching with %s.\n", inuse.c_str());
    Session session(*engine, o, home, game);
    if (goeson)
        session.camefrom(o.from, whole);
    return session.run();
}
