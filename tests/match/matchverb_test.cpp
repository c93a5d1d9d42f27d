// tolm match as a user runs it: finding the engines, refusing what cannot
// be played, and keeping what it can when a file cannot be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "notation/pdn.h"
#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

class MatchVerb : public InScratchFolder {
protected:
    // A short match of two engines in the test's folder.
    CommandResult match(const std::string& a, const std::string& b, const std::string& more = "")
    {
        return runtolmin(folder,
                         "match " + shellword(a) + " " + shellword(b) + " --range 1-1 --time 0.01 --quiet " + more);
    }
};

const std::string MOCK = TOLM_MOCKENGINE;

}  // namespace

// A program named without a folder is found on PATH, as "python3 engine.py"
// would be; its arguments that name files here still reach it, though it
// runs in a folder of its own.
TEST_F(MatchVerb, AProgramIsFoundOnPathWithItsFiles)
{
    writefile(folder + "/engine.sh", "exec " + shellword(MOCK) + " first\n");
    CommandResult r = match("sh engine.sh", MOCK + " first");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 games"), std::string::npos) << r.out;
    CommandResult none = match("no-such-engine-anywhere", MOCK + " first");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no engine no-such-engine-anywhere"), std::string::npos) << none.err;
    // The README's example against the last commit's engine, before make
    // match has built it: what builds it.
    none = match("build-base/build/libtolm.so", MOCK + " first");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no engine build-base/build/libtolm.so (make match builds the last commit's engine in "
                            "build-base/)"),
              std::string::npos)
        << none.err;
}

// A file that is no library: status 2, and the loader's own reason.
TEST_F(MatchVerb, ALibraryThatCannotBeLoadedSaysWhy)
{
    writefile(folder + "/broken.so", "not a library\n");
    CommandResult r = match("broken.so", MOCK + " first");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("engine A"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot load"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("too short"), std::string::npos) << r.err;
    EXPECT_EQ(linecount(r.err), 1u) << r.err;
}

// What cannot be played is refused in one line before a game starts: a
// time a move the protocol cannot send, a data folder no engine could
// enter, files that cannot be read (a looping link made the runner abort
// with an uncaught filesystem error).
TEST_F(MatchVerb, RefusesWhatCannotBePlayedInOneLine)
{
    fs::create_symlink("loop", folder + "/loop");
    struct Case {
        std::string before, after;  // around the verb
        int status;
        const char* says;
    } cases[] = {
        {"", "--time 0.0005", 2, "--time takes at least 0.001 seconds"},
        {"", "--time 0.0009999", 2, "--time"},
        {"--data loop", "", 2, "cannot enter the data folder"},
        {"--data no/such/folder", "", 2, "cannot enter the data folder"},
        {"", "--a-data loop", 2, "cannot enter the data folder"},
        {"", "--b-data no/such/folder", 2, "cannot enter the data folder"},
        {"", "--openings loop", 2, "loop"},
        {"", "--openings loop/deck.txt", 2, "loop/deck.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + " " + c.after);
        CommandResult r = runtolmin(folder, c.before + " match " + shellword(MOCK + " first") + " " +
                                                shellword(MOCK + " first") + " --range 1-1 --quiet " + c.after);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(linecount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.find("filesystem error"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(folder + "/match.pdn"));
    }
    // A millisecond is enough.
    CommandResult ok = runtolmin(folder, "match " + shellword(MOCK + " first") + " " + shellword(MOCK + " first") +
                                             " --range 1-1 --quiet --time 0.001 --maxmoves 3");
    EXPECT_EQ(ok.status, 0) << ok.err;
}

// A games file or log that cannot take what is written (a pipe whose
// reader left after the first text) ends the match with the reason and
// status 1, and what it would have held is kept in a file of the folder the
// match was started from, which the message names.
TEST_F(MatchVerb, AFileThatCannotBeWrittenEndsTheMatchAndKeepsItsContent)
{
    struct Case {
        const char* option;
        const char* b;  // engine B: slow enough for the games to end one by one, or faulty
        const char* suffix;
        const char* kept;  // in the file kept
    } cases[] = {
        {"--pdn", " slow 1 0.02", ".pdn", "[Round \"1\"]"},
        {"--log", " crash", ".log", "crash by Mock crash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::string fifo = folder + "/out" + c.suffix;
        std::thread reader = readeronce(fifo);
        CommandResult r =
            runtolmin(folder, "match " + shellword(MOCK + " first") + " " + shellword(MOCK + c.b) +
                                  " --range 1-5 --time 0.01 --maxmoves 3 --quiet " + c.option + " " + shellword(fifo));
        reader.join();
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot write " + fifo + ": Broken pipe"), std::string::npos) << r.err;
        EXPECT_EQ(linecount(r.err), 1u) << r.err;
        size_t at = r.err.find(" kept in ");
        ASSERT_NE(at, std::string::npos) << r.err;
        std::string kept = r.err.substr(at + 9);
        kept.erase(kept.find_last_not_of("\n") + 1);
        EXPECT_EQ(fs::path(kept).parent_path(), fs::canonical(folder)) << kept;
        EXPECT_EQ(fs::path(kept).extension(), c.suffix);
        EXPECT_NE(readfile(kept).find(c.kept), std::string::npos) << readfile(kept);
        fs::remove(kept);
    }
}

// A match's counts file, its PDN and the table it printed say the same in
// tolm match stats, faults included; and the parts of a schedule (--pairs,
// each with its --counts) add up there to what their PDN files give, the
// pairs of the parts' rounds those of the whole match. The engines play
// first legal moves, one crashing at its 30th move in a process.
TEST_F(MatchVerb, CountsAndGamesOfMatchesAndTheirPartsAddUpAlike)
{
    auto play = [&](const std::string& name, const std::string& more) {
        CommandResult r =
            runtolmin(folder, "match " + shellword(MOCK + " first") + " " + shellword(MOCK + " crash 30") +
                                  " --range 1-12 --maxmoves 60 --time 0.01 --quiet --pdn " + name + ".pdn --log " +
                                  name + ".log --counts " + name + ".counts " + more);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    };
    CommandResult whole = play("whole", "");
    play("one", "--pairs 1-5");
    play("two", "--pairs 6-11");
    play("three", "--pairs 12-12");
    auto stats = [&](const std::string& files) {
        CommandResult r = runtolmin(folder, "match stats " + files);
        EXPECT_EQ(r.status, 0) << files << ": " << r.err;
        return r.out;
    };
    std::string table = stats("whole.counts");
    // The table as the match printed it, below its heading.
    EXPECT_EQ(table.substr(table.find('\n')), whole.out.substr(whole.out.find('\n'), table.size() - table.find('\n')));
    EXPECT_EQ(table.substr(0, table.find('\n')), "Mock first against Mock crash: 24 games");
    EXPECT_NE(table.find("crashes 1"), std::string::npos) << table;
    EXPECT_EQ(stats("whole.pdn"), table);
    std::string parts = stats("three.counts one.counts two.counts");
    EXPECT_EQ(parts.substr(0, parts.find('\n')), "Mock first against Mock crash: 24 games");
    EXPECT_EQ(stats("two.pdn one.pdn three.pdn"), parts);
    EXPECT_EQ(stats("one.counts two.pdn three.counts"), parts);
    std::string rounds;
    for (const char* name : {"one.pdn", "two.pdn", "three.pdn"}) {
        std::istringstream lines(readfile(folder + "/" + name));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("[Round ", 0) == 0)
                rounds += line.substr(8, line.size() - 10) + " ";
    }
    std::string expected;
    for (int r = 1; r <= 24; r++)
        expected += std::to_string(r) + " ";
    EXPECT_EQ(rounds, expected);
    EXPECT_NE(readfile(folder + "/two.counts").find("\nrounds 11 22\n"), std::string::npos);

    // The ratio of the SPRT comes with it; rounds counted twice, files that
    // are neither, and other engines' games are refused.
    std::string sprt = stats("--sprt 0 50 0.05 0.05 one.counts two.counts three.counts");
    EXPECT_NE(sprt.find("  SPRT elo0 0.0 elo1 50.0: LLR "), std::string::npos) << sprt;
    EXPECT_EQ(stats("--sprt 0 50 0.05 0.05 two.pdn three.pdn one.pdn"), sprt);
    writefile(folder + "/other.pdn", "[Round \"25\"]\n[Black \"X\"]\n[White \"Y\"]\n[Result \"1-0\"]\n1-0\n");
    writefile(folder + "/noround.pdn", "[Black \"Mock first\"]\n[White \"Mock crash\"]\n1-0\n");
    writefile(folder + "/cut.counts", readfile(folder + "/one.counts").substr(0, 60));
    struct Case {
        std::string files;
        const char* reason;
    } cases[] = {
        {"one.counts whole.counts", "one.counts and whole.counts both count round 1"},
        {"one.counts one.pdn", "both count round 1"},
        {"whole.pdn one.pdn", "the round is there twice"},
        {"whole.pdn other.pdn", "is between X and Y, not Mock first and Mock crash"},
        {"whole.counts noround.pdn", "has no round: not a game of tolm match"},
        {"whole.log", "whole.log: "},
        {"cut.counts", "cut.counts: not a match counts file"},
        {"--sprt 5 0 0.05 0.05 whole.pdn", "--sprt takes ELO0 ELO1 ALPHA BETA"},
    };
    for (const Case& c : cases) {
        CommandResult r = runtolmin(folder, "match stats " + c.files);
        EXPECT_EQ(r.status, 2) << c.files;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.files << ": " << r.err;
        EXPECT_EQ(linecount(r.err), 1u) << r.err;
    }
}

// --schedule lists the pairs a match would play, numbered as in the whole
// match, and plays nothing; --pairs takes a part of that list.
TEST_F(MatchVerb, TheScheduleListsThePairsAndPairsTakesAPart)
{
    std::string engines = shellword(MOCK + " first") + " " + shellword(MOCK + " first");
    CommandResult all = runtolmin(folder, "match " + engines + " --range 2-4 --rounds 2 --schedule");
    ASSERT_EQ(all.status, 0) << all.err;
    ASSERT_EQ(linecount(all.out), 6u) << all.out;
    EXPECT_EQ(all.out.substr(0, 2), "1 ");
    EXPECT_EQ(all.out.substr(all.out.rfind('\n', all.out.size() - 2) + 1, 2), "6 ");
    std::istringstream lines(all.out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        names.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(names[0], names[3]);
    EXPECT_NE(names[0], names[1]);
    CommandResult part = runtolmin(folder, "match " + engines + " --range 2-4 --rounds 2 --pairs 3-5 --schedule");
    EXPECT_EQ(part.out, "3 " + names[2] + "\n4 " + names[3] + "\n5 " + names[4] + "\n");
    EXPECT_FALSE(fs::exists(folder + "/match.pdn"));
    struct Case {
        const char* pairs;
        const char* reason;
    } cases[] = {
        {"5-7", "--pairs goes past the 6 pairs of the schedule"},
        {"4-3", "--pairs takes FIRST-LAST, pairs counted from 1, not '4-3'"},
        {"0-2", "--pairs takes FIRST-LAST"},
    };
    for (const Case& c : cases) {
        CommandResult r =
            runtolmin(folder, "match " + engines + " --range 2-4 --rounds 2 --schedule --pairs " + c.pairs);
        EXPECT_EQ(r.status, 2) << c.pairs;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    // A part's games carry their rounds in the whole match.
    ASSERT_EQ(runtolmin(folder, "match " + engines + " --range 2-4 --rounds 2 --pairs 5-6 --maxmoves 3 --quiet").status,
              0);
    std::string pdn = readfile(folder + "/match.pdn");
    EXPECT_NE(pdn.find("[Round \"9\"]"), std::string::npos);
    EXPECT_NE(pdn.find("[Round \"12\"]"), std::string::npos);
    EXPECT_EQ(pdn.find("[Round \"8\"]"), std::string::npos);
}

// A match stopped before its end (Ctrl-C) writes no counts, so that a part
// of a longer match cannot pass for played, and an old counts file of that
// name goes at the start. The Ctrl-C comes once the slow engine has had
// its first move request, and so once the runner's handler is in place,
// however slowly the machine starts the match.
TEST_F(MatchVerb, AMatchStoppedBeforeItsEndWritesNoCounts)
{
    writefile(folder + "/part.counts", "an earlier match's\n");
    std::string marker = folder + "/playing";
    std::string command = "exec " + shellword(TOLM_COMMAND) + " match " + shellword(MOCK + " first") + " " +
                          shellword(MOCK + " slow 1 0.2 " + marker) +
                          " --range 1-4 --time 0.01 --quiet --counts part.counts >out 2>err";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A process group of its own, which the signal reaches whole as a
        // terminal's Ctrl-C reaches the runner and its engines.
        setpgid(0, 0);
        if (chdir(folder.c_str()) == 0)
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    auto begin = std::chrono::steady_clock::now();
    while (!fs::exists(marker) && std::chrono::steady_clock::now() - begin < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(marker)) << "no move request in 120 s: " << readfile(folder + "/err");
    kill(-pid, SIGINT);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1) << readfile(folder + "/err");
    EXPECT_NE(readfile(folder + "/err").find("stopped before its end: no counts in part.counts"), std::string::npos)
        << readfile(folder + "/err");
    EXPECT_FALSE(fs::exists(folder + "/part.counts"));
}

// The time each side used, from the runner's own clock on the replies: an
// engine that sleeps 0.05 s before each move against one that answers at
// once. The PDN's time tags add up to the table's seconds, the moves
// counted are those the games record for each engine, and tolm match stats
// gives the same from the games, from the counts, and from a first-version
// counts file or games without the tags, which say what they lack.
TEST_F(MatchVerb, TheTableAndTheGamesGiveTheTimeEachSideUsed)
{
    CommandResult r = runtolmin(folder, "match " + shellword(MOCK + " slow 1 0.05") + " " + shellword(MOCK + " first") +
                                            " --range 1-2 --maxmoves 8 --time 0.5 --quiet --counts m.counts");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<PdnGame> games;
    std::string error;
    ASSERT_TRUE(parsepdn(readfile(folder + "/match.pdn"), &games, &error)) << error;
    ASSERT_EQ(games.size(), 4u);
    long moves[2] = {0, 0}, centis[2] = {0, 0};  // A's and B's
    for (const PdnGame& g : games) {
        Position start;
        int colour;
        std::vector<Move> played;
        ASSERT_TRUE(replaypdn(g, &start, &colour, &played, &error)) << error;
        bool ablack = std::stoi(g.tag("Round")) % 2 == 1;
        long n = static_cast<long>(played.size());
        long black = colour == BLACK ? (n + 1) / 2 : n / 2, white = n - black;
        moves[ablack ? 0 : 1] += black;
        moves[ablack ? 1 : 0] += white;
        for (const char* tag : {"BlackTime", "WhiteTime"}) {
            std::string value = g.tag(tag);
            ASSERT_EQ(value.size() - value.find('.'), 3u) << tag << " " << value;
            long c = std::lround(std::stod(value) * 100);
            bool blacks = tag == std::string("BlackTime");
            bool a = ablack == blacks;
            centis[a ? 0 : 1] += c;
            // A sleeps 0.05 s a move.
            if (a) {
                EXPECT_GE(c, (blacks ? black : white) * 5) << tag << " of round " << g.tag("Round");
            }
        }
    }
    auto line = [](const std::string& name, long n, long c) {
        char text[160];
        std::snprintf(text, sizeof text, "  time of %s: %ld moves searched, %.3f s a move, %ld.%02ld s in all\n",
                      name.c_str(), n, static_cast<double>(c) / 100 / static_cast<double>(n), c / 100, c % 100);
        return std::string(text);
    };
    std::string expected = line("Mock slow", moves[0], centis[0]) + line("Mock first", moves[1], centis[1]);
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out << "expected:\n" << expected;
    // The engine that answers at once took far less.
    EXPECT_LT(centis[1] * 3, centis[0]) << r.out;
    for (const char* files : {"match.pdn", "m.counts"}) {
        CommandResult s = runtolmin(folder, std::string("match stats ") + files);
        EXPECT_NE(s.out.find(expected), std::string::npos) << files << ":\n" << s.out;
    }

    // The first version of the counts file, and the games without their
    // tags: counted, their time not known.
    std::string counts = readfile(folder + "/m.counts");
    std::string old = "tolm match counts 1" +
                      counts.substr(counts.find('\n'), counts.find("\ntimed ") - counts.find('\n')) +
                      counts.substr(counts.find("\nseconds "));
    writefile(folder + "/old.counts", old);
    CommandResult s = runtolmin(folder, "match stats old.counts");
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find("  time: not recorded in these games\n"), std::string::npos) << s.out;
    std::string pdn = readfile(folder + "/match.pdn");
    size_t second = pdn.find("[Event", 1);
    std::string untagged = pdn.substr(0, second);
    for (const char* tag : {"[BlackTime ", "[WhiteTime "})
        untagged.erase(untagged.find(tag), untagged.find('\n', untagged.find(tag)) + 1 - untagged.find(tag));
    writefile(folder + "/mixed.pdn", untagged + pdn.substr(second));
    s = runtolmin(folder, "match stats mixed.pdn");
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find(" s in all (in 3 of the 4 games)\n"), std::string::npos) << s.out;
    // A time that is no number of seconds is refused.
    for (const char* bad : {"[BlackTime \"1.5s\"]", "[WhiteTime \"-2.00\"]", "[BlackTime \"1.234\"]"}) {
        std::string text = pdn;
        std::string tag = std::string(bad).substr(0, 11);
        size_t at = text.find(tag);
        text.replace(at, text.find('\n', at) - at, bad);
        writefile(folder + "/bad.pdn", text);
        s = runtolmin(folder, "match stats bad.pdn");
        EXPECT_EQ(s.status, 2) << bad;
        EXPECT_NE(s.err.find("Time that is not seconds"), std::string::npos) << bad << ": " << s.err;
    }
}
