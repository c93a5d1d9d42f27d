#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "board/bitcount.h"
#include "notation/fen.h"
#include "scratch.h"
#include "selfplay/positionfile.h"
#include "selfplay/runstate.h"
#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// Runs of the command in a folder of their own, on the test database, at
// a small depth.
class Selfplay : public ScratchTest {
protected:
    static std::string base(const std::string& out)
    {
        return "selfplay --quiet --depth 3 --data " + shellword(TOLM_TESTDATA) + " --out " + out + " ";
    }
    CommandResult play(const std::string& out, const std::string& more) { return runtolmin(folder, base(out) + more); }
    std::vector<PositionRecord> records(const std::string& out)
    {
        std::vector<PositionRecord> r;
        std::string error;
        EXPECT_TRUE(readpositionfile(folder + "/" + out, &r, &error)) << error;
        return r;
    }
    std::string bytes(const std::string& out) { return readfile(folder + "/" + out); }
    long gamesdone(const std::string& out)
    {
        RunState s;
        std::string error;
        return readrunstate(folder + "/" + out + ".state", &s, &error) ? s.games : 0;
    }
};

// The games of a file, each its records in order.
std::map<int, std::vector<PositionRecord>> bygame(const std::vector<PositionRecord>& records)
{
    std::map<int, std::vector<PositionRecord>> games;
    for (const PositionRecord& r : records)
        games[r.game].push_back(r);
    return games;
}

std::string dblookup(const PositionRecord& r)
{
    return runtolm("db lookup " + shellword(formatfen(r.position, r.colour)) + " --data " + shellword(TOLM_TESTDATA))
        .out;
}

const char* dbword(int v)
{
    return v == DBWIN ? "win\n" : v == DBLOSS ? "loss\n" : v == DBDRAW ? "draw\n" : "unknown\n";
}

}  // namespace

// Games are numbered and each one's randomness comes from the seed and its
// number: one slot or four, the same bytes; another seed, other games.
TEST_F(Selfplay, TheFileIsTheSameWhateverTheConcurrency)
{
    CommandResult one = play("one.bin", "--games 12 --concurrency 1");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("12 games"), std::string::npos) << one.out;
    CommandResult four = play("four.bin", "--games 12 --concurrency 4");
    ASSERT_EQ(four.status, 0) << four.err;
    ASSERT_GT(bytes("one.bin").size(), 16u + 24u * 12);
    EXPECT_EQ(bytes("one.bin"), bytes("four.bin"));
    ASSERT_EQ(play("seed.bin", "--games 12 --concurrency 4 --seed 2").status, 0);
    EXPECT_NE(bytes("seed.bin"), bytes("one.bin"));
    std::map<int, std::vector<PositionRecord>> games = bygame(records("one.bin"));
    EXPECT_EQ(games.size(), 12u);
    // The records are in game order.
    int last = 0;
    for (const PositionRecord& r : records("one.bin")) {
        EXPECT_GE(r.game, last);
        last = r.game;
    }
}

// A stopped run goes on where it stopped and ends with the bytes of a run
// that was never stopped: after a signal, after a record cut short by a
// stop while writing, and with more games asked for than the first time.
TEST_F(Selfplay, AResumedRunGivesTheBytesOfOneRun)
{
    ASSERT_EQ(play("whole.bin", "--games 40 --concurrency 2").status, 0);
    std::string whole = bytes("whole.bin");

    std::string out = folder + "/stopped.bin";
    std::vector<std::string> words = {TOLM_COMMAND, "selfplay",      "--quiet", "--depth", "3",
                                      "--data",     TOLM_TESTDATA,   "--out",   out,       "--games",
                                      "40",         "--concurrency", "2"};
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    auto begin = std::chrono::steady_clock::now();
    while (gamesdone("stopped.bin") < 3 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Meanwhile (held still, so that it does not finish) a second run on
    // the same file is turned away.
    kill(pid, SIGSTOP);
    CommandResult second = play("stopped.bin", "--games 40 --concurrency 1");
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("another run is writing"), std::string::npos) << second.err;
    kill(pid, SIGCONT);
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << "the run ended before the signal reached it";
    long stopped = gamesdone("stopped.bin");
    EXPECT_GE(stopped, 3);
    EXPECT_LT(stopped, 40);
    EXPECT_EQ(bytes("stopped.bin"), whole.substr(0, bytes("stopped.bin").size()));
    // Half a record left by a stop in the middle of a write.
    writefile(out, bytes("stopped.bin") + std::string(13, '\x7f'));
    CommandResult resumed = play("stopped.bin", "--games 40 --concurrency 3");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.out.find(std::to_string(40 - stopped) + " games"), std::string::npos) << resumed.out;
    EXPECT_EQ(bytes("stopped.bin"), whole);

    // Asked again for what it holds, it does nothing; asked for more, it
    // adds games.
    ASSERT_EQ(play("stopped.bin", "--games 40").status, 0);
    EXPECT_EQ(bytes("stopped.bin"), whole);
    ASSERT_EQ(play("grown.bin", "--games 10 --concurrency 2").status, 0);
    ASSERT_EQ(play("grown.bin", "--games 40 --concurrency 2").status, 0);
    EXPECT_EQ(bytes("grown.bin"), whole);

    // --positions plays whole games until it has at least that many: the
    // first games of the same run.
    ASSERT_EQ(play("counted.bin", "--positions 300 --concurrency 3").status, 0);
    std::string counted = bytes("counted.bin");
    ASSERT_LE(counted.size(), whole.size());
    EXPECT_EQ(counted, whole.substr(0, counted.size()));
    std::vector<PositionRecord> r = records("counted.bin");
    ASSERT_GE(r.size(), 300u);
    std::vector<PositionRecord> all = records("whole.bin");
    EXPECT_NE(all[r.size()].game, r.back().game) << "a game was cut";
    // The game that reached the count is the last.
    r.erase(r.end() - static_cast<long>(bygame(r).rbegin()->second.size()), r.end());
    EXPECT_LT(r.size(), 300u);
}

// At a fixed depth the engine plays the same game again from the same
// start; varied plies part them: drawn among the moves near the best, the
// same whatever the concurrency, recorded in the run's settings.
TEST_F(Selfplay, VariedPliesPartTheGamesOfOneStart)
{
    writefile(folder + "/start.txt", "B:W21-32:B1-12\n");
    auto distinct = [&](const std::string& out) {
        std::set<std::string> games;
        for (const auto& [number, records] : bygame(records(out))) {
            std::string text;
            for (const PositionRecord& r : records)
                text += formatfen(r.position, r.colour) + " ";
            games.insert(text);
        }
        return games.size();
    };
    std::string deck = "--openings start.txt --random-plies 0 --games 8 ";
    ASSERT_EQ(play("same.bin", deck + "--concurrency 2").status, 0);
    EXPECT_EQ(distinct("same.bin"), 1u);
    std::string varied = deck + "--vary 3 --vary-within 6 --vary-margin 400 ";
    CommandResult one = play("one.bin", varied + "--concurrency 1");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(play("three.bin", varied + "--concurrency 3").status, 0);
    EXPECT_EQ(bytes("one.bin"), bytes("three.bin"));
    EXPECT_GE(distinct("one.bin"), 6u);
    RunState state;
    std::string error;
    ASSERT_TRUE(readrunstate(folder + "/one.bin.state", &state, &error)) << error;
    EXPECT_NE(state.settings.find(", varied plies 3 within 6 margin 400,"), std::string::npos) << state.settings;
    // A margin of nothing keeps to the best moves, which here leaves fewer
    // ways to part.
    ASSERT_EQ(play("best.bin", deck + "--vary 3 --vary-within 6 --vary-margin 0").status, 0);
    EXPECT_LE(distinct("best.bin"), distinct("one.bin"));
    CommandResult refused = play("x.bin", deck + "--vary 7 --vary-within 6");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--vary 7 needs --vary-within of at least as many"), std::string::npos) << refused.err;
}

// Parts of a run played apart (other processes, other concurrency) and
// joined are the file and state of one process playing it all, which a
// run goes on with as with its own.
TEST_F(Selfplay, PartsPlayedApartJoinIntoTheFileOfOneRun)
{
    ASSERT_EQ(play("whole.bin", "--games 30 --concurrency 2").status, 0);
    ASSERT_EQ(play("counted.bin", "--positions 700 --concurrency 2").status, 0);
    ASSERT_EQ(play("p3.bin", "--range 21-30 --concurrency 2").status, 0);
    ASSERT_EQ(play("p1.bin", "--range 1-7 --concurrency 1").status, 0);
    CommandResult middle = play("p2.bin", "--range 8-20 --concurrency 3");
    ASSERT_EQ(middle.status, 0) << middle.err;
    EXPECT_NE(middle.out.find("p2.bin: 13 games"), std::string::npos) << middle.out;
    std::string parts = " p3.bin p1.bin p2.bin";
    CommandResult joined = runtolmin(folder, "selfplay join --games 30 --out joined.bin" + parts);
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out,
              "joined.bin: 30 games, " + std::to_string(records("whole.bin").size()) + " positions from 3 parts\n");
    EXPECT_EQ(bytes("joined.bin"), bytes("whole.bin"));
    EXPECT_EQ(bytes("joined.bin.state"), bytes("whole.bin.state"));
    ASSERT_EQ(runtolmin(folder, "selfplay join --positions 700 --out joinedcount.bin" + parts).status, 0);
    EXPECT_EQ(bytes("joinedcount.bin"), bytes("counted.bin"));
    EXPECT_EQ(bytes("joinedcount.bin.state"), bytes("counted.bin.state"));
    ASSERT_EQ(play("joined.bin", "--games 34").status, 0);
    ASSERT_EQ(play("whole.bin", "--games 34").status, 0);
    EXPECT_EQ(bytes("joined.bin"), bytes("whole.bin"));

    // A part goes on only with its own games, and alone; the join's
    // refusals name what is missing.
    CommandResult other = play("p2.bin", "--range 1-20");
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("holds games from 8 on, not from 1"), std::string::npos) << other.err;
    EXPECT_EQ(play("p2.bin", "--range 8-20 --games 20").status, 2);
    EXPECT_EQ(play("p2.bin", "--range 20-8").status, 2);
    CommandResult gap = runtolmin(folder, "selfplay join --games 30 --out gap.bin p1.bin p3.bin");
    EXPECT_EQ(gap.status, 1);
    EXPECT_NE(gap.err.find("no part holds games 8 to 20 (p1.bin stops after game 7)"), std::string::npos) << gap.err;
}

// Every record is a quiet position with values from the side to move's
// view that agree with each other, with the game and with the database.
TEST_F(Selfplay, RecordsAreQuietAndTheirValuesAgree)
{
    CommandResult run = play("a.bin", "--games 16 --concurrency 4 --adjudicate off --random-plies 2");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(play("b.bin", "--games 16 --concurrency 4 --random-plies 2").status, 0);
    std::vector<PositionRecord> all = records("a.bin");
    int looked = 0, decided = 0;
    for (const auto& [number, game] : bygame(all)) {
        for (size_t i = 0; i < game.size(); i++) {
            const PositionRecord& r = game[i];
            EXPECT_TRUE(quietposition(r.position)) << formatfen(r.position, r.colour);
            // One result for the game: the same for each side's records,
            // opposite between the sides.
            int sign = r.colour == game[0].colour ? 1 : -1;
            EXPECT_EQ(r.result, sign * game[0].result) << "game " << number;
            if (i > 0) {
                EXPECT_GT(r.ply, game[i - 1].ply);
            }
            EXPECT_GE(r.ply, 2);
            // The database value is the engine's own lookup of the position,
            // and a search with the database sees a known win as a win.
            int pieces = countbits(r.position.bm | r.position.bk | r.position.wm | r.position.wk);
            if (pieces <= TOLM_TESTDB_PIECES && looked < 30 && (r.dbvalue != DBNONE || i % 4 == 0)) {
                EXPECT_EQ(dblookup(r), dbword(r.dbvalue)) << formatfen(r.position, r.colour);
                looked++;
            }
            if (r.dbvalue == DBWIN) {
                EXPECT_GT(r.value, 0) << formatfen(r.position, r.colour);
            }
            if (r.dbvalue == DBLOSS) {
                EXPECT_LT(r.value, 0) << formatfen(r.position, r.colour);
            }
            decided += r.dbvalue != DBNONE;
        }
    }
    EXPECT_GT(looked, 5);
    EXPECT_GT(decided, 5);
    // Adjudicated, a game ends at its first record the database knows, and
    // the game's result is that value.
    int adjudicated = 0;
    for (const auto& [number, game] : bygame(records("b.bin"))) {
        for (size_t i = 0; i + 1 < game.size(); i++)
            EXPECT_EQ(game[i].dbvalue, DBNONE) << "game " << number;
        const PositionRecord& last = game.back();
        if (last.dbvalue == DBNONE)
            continue;
        adjudicated++;
        EXPECT_EQ(last.result, last.dbvalue == DBWIN ? 1 : last.dbvalue == DBLOSS ? -1 : 0) << "game " << number;
    }
    EXPECT_GT(adjudicated, 3);
    // The value is the one the engine's analysis gives the position at that
    // depth: the first searched position of a game, with a fresh table,
    // searched as self-play searches (the engine's own settings).
    int compared = 0;
    for (const auto& [number, game] : bygame(all)) {
        const PositionRecord& r = game[0];
        if (r.ply != 2 || compared >= 4)
            continue;
        CommandResult a = runtolm("analyze " + shellword(formatfen(r.position, r.colour)) +
                                  " --depth 3 --eval classic --threads 1 --data " + shellword(TOLM_TESTDATA));
        EXPECT_NE(a.out.find("\nvalue " + std::to_string(r.value) + "\n"), std::string::npos)
            << formatfen(r.position, r.colour) << ":\n"
            << a.out;
        compared++;
    }
    EXPECT_GT(compared, 0);
}

TEST_F(Selfplay, StatsCountsAFile)
{
    // Off a terminal the progress comes as plain lines, the last at the end.
    CommandResult run = runtolmin(folder, "selfplay --depth 3 --games 6 --concurrency 2 --out a.bin --data " +
                                              shellword(TOLM_TESTDATA));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<PositionRecord> all = records("a.bin");
    EXPECT_NE(run.err.find("games 6/6  positions " + std::to_string(all.size()) + "  "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" positions/s"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    CommandResult again = runtolmin(folder, base("a.bin") + "--games 6");
    EXPECT_NE(again.out.find("complete already"), std::string::npos) << again.out;
    CommandResult s = runtolmin(folder, "selfplay stats a.bin --list 2");
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find("positions " + std::to_string(all.size()) + "\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("games 6:"), std::string::npos) << s.out;
    EXPECT_EQ(s.out.rfind(formatfen(all[0].position, all[0].colour) + "  value " + std::to_string(all[0].value), 0), 0u)
        << s.out;
    writefile(folder + "/bad.bin", "TOLMPOZ");
    CommandResult bad = runtolmin(folder, "selfplay stats bad.bin");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("not a self-play position file"), std::string::npos) << bad.err;
}

// What the engine does not take, and outputs that are not this run's, stop
// the run before it writes anything, with the reason.
TEST_F(Selfplay, WhatCannotBePlayedIsRefused)
{
    struct Case {
        std::string args;
        const char* reason;
    } cases[] = {
        {"--option frob=7", "has no setting frob"},
        {"--option hashsize=lots", "keeps hashsize at"},
        {"--engine " + shellword(TOLM_MOCKLIBRARY), "gave no variation"},
    };
    for (const Case& c : cases) {
        CommandResult r = play("x.bin", "--games 2 " + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << ": " << r.err;
        EXPECT_FALSE(fs::exists(folder + "/x.bin") && c.args.find("mock") == std::string::npos) << c.args;
        fs::remove(folder + "/x.bin");
        fs::remove(folder + "/x.bin.state");
    }
    // A file that is not a run's, and a run made with other settings.
    writefile(folder + "/mine.bin", "precious");
    CommandResult r = play("mine.bin", "--games 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a run to go on with"), std::string::npos) << r.err;
    EXPECT_EQ(bytes("mine.bin"), "precious");
    ASSERT_EQ(play("run.bin", "--games 2").status, 0);
    std::string made = bytes("run.bin");
    r = play("run.bin", "--games 4 --random-plies 3");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("other settings"), std::string::npos) << r.err;
    EXPECT_EQ(bytes("run.bin"), made);
    // Another network (any file of the engines' engines/) is another engine.
    writefile(folder + "/data/engines/tolm.net", "first");
    std::string own = "selfplay --quiet --depth 3 --data data --out net.bin ";
    CommandResult first = runtolmin(folder, "selfplay --depth 3 --data data --out net.bin --games 1");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("no endgame database in"), std::string::npos) << first.err;
    writefile(folder + "/data/engines/tolm.net", "second");
    r = runtolmin(folder, own + "--games 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("other settings"), std::string::npos) << r.err;
}

// stats reads a file, never waits on a FIFO or reads a device without end.
TEST_F(Selfplay, StatsRefusesWhatIsNotAFileAtOnce)
{
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0644), 0);
    fs::create_directory(folder + "/folder");
    for (const char* name : {"fifo", "folder", "/dev/zero"}) {
        CommandResult r = runtolmin(folder, std::string("selfplay stats ") + name, "", "timeout 20");
        EXPECT_EQ(r.status, 2) << name << ": " << r.err;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << name << ": " << r.err;
        EXPECT_NE(r.err.find(name), std::string::npos) << "the file is named: " << r.err;
    }
}

// A run goes on only from a state and an output that agree: a damaged state
// (or output) is refused with the reason, and nothing of the file is cut.
TEST_F(Selfplay, AStateThatDisagreesWithItsOutputIsNeverGoneOnWith)
{
    ASSERT_EQ(play("run.bin", "--games 4").status, 0);
    std::string made = bytes("run.bin"), state = readfile(folder + "/run.bin.state");
    RunState s;
    std::string error;
    ASSERT_TRUE(readrunstate(folder + "/run.bin.state", &s, &error)) << error;
    ASSERT_EQ(s.games, 4);
    std::vector<PositionRecord> all = records("run.bin");
    long firstofgame4 = 0;
    while (all[static_cast<size_t>(firstofgame4)].game != 4)
        firstofgame4++;
    // The state with one of its lines changed.
    auto with = [](std::string text, const std::string& line, const std::string& value) {
        size_t at = text.find("\n" + line + " ") + 1;
        return text.replace(at, text.find('\n', at) - at, line + " " + value);
    };
    std::string badrecord = made;
    badrecord[POSITIONHEADERSIZE + 2 * POSITIONRECORDSIZE + 16] = 7;  // a side to move of 7
    long cut = static_cast<long>(POSITIONHEADERSIZE) + (firstofgame4 + 1) * static_cast<long>(POSITIONRECORDSIZE);
    struct Case {
        const char* what;
        std::string state, output;
        const char* reason;
    } cases[] = {
        // The issue's own: cut to the header with its four games standing.
        {"bytes cut to the header", with(state, "bytes", "16"), made, "counts disagree"},
        {"more games than records", with(state, "positions", "0"), made, "counts disagree"},
        {"fewer games than the records hold", with(state, "games", "2"), made, "past game 2"},
        {"a game cut in the middle",
         with(with(state, "positions", std::to_string(firstofgame4 + 1)), "bytes", std::to_string(cut)), made,
         "goes on with game 4"},
        {"a damaged record", state, badrecord, "record 3 is not a valid record"},
        {"no header", state, "TOLMPOZ" + made.substr(7), "no position file header"},
        {"garbage", "tolm selfplay state 1\nsettings x\ngames many\n", made, "is not a self-play state file"},
    };
    for (const Case& c : cases) {
        writefile(folder + "/run.bin.state", c.state);
        writefile(folder + "/run.bin", c.output);
        CommandResult r = play("run.bin", "--games 6");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(bytes("run.bin"), c.output) << c.what << ": nothing is cut";
    }
    // Whole again, it goes on.
    writefile(folder + "/run.bin.state", state);
    writefile(folder + "/run.bin", made);
    ASSERT_EQ(play("run.bin", "--games 6").status, 0);
    EXPECT_EQ(bytes("run.bin").substr(0, made.size()), made);
    EXPECT_EQ(gamesdone("run.bin"), 6);
}

// Files that cannot be written say why, naming the file.
TEST_F(Selfplay, WhatCannotBeWrittenIsNamedWithTheReason)
{
    writefile(folder + "/file", "x");
    fs::create_directory(folder + "/state.bin.state");
    ASSERT_EQ(mkfifo((folder + "/fifo.bin").c_str(), 0644), 0);
    writefile(folder + "/waits.bin", "");
    ASSERT_EQ(mkfifo((folder + "/waits.bin.state").c_str(), 0644), 0);
    struct Case {
        const char* out;
        std::string says;
    } cases[] = {
        {"file/x.bin", "cannot write " + folder + "/file/x.bin: Not a directory"},
        {"state.bin", "cannot write " + folder + "/state.bin.state: not a regular file"},
        {"fifo.bin", "cannot write " + folder + "/fifo.bin: not a regular file"},
        {"waits.bin", "cannot read " + folder + "/waits.bin.state: not a regular file"},
    };
    for (const Case& c : cases) {
        CommandResult r = runtolmin(folder, base(c.out) + "--games 2", "", "timeout 30");
        EXPECT_EQ(r.status, 1) << c.out << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.out << ": " << r.err;
    }
}

// A run killed outright leaves its work folder; the next run removes it,
// and only folders whose runs are gone.
TEST_F(Selfplay, AKilledRunsWorkFolderGoesWithTheNextRun)
{
    std::string tmp = folder + "/tmp";
    fs::create_directory(tmp);
    std::string out = folder + "/killed.bin";
    std::string command = "cd " + shellword(folder) + " && TMPDIR=" + shellword(tmp) + " exec " +
                          shellword(TOLM_COMMAND) + " " + base(out) + "--games 400 >/dev/null 2>&1";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    auto begin = std::chrono::steady_clock::now();
    while (gamesdone("killed.bin") < 1 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    auto left = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp))
            names.push_back(e.path().filename().string());
        return names;
    };
    ASSERT_EQ(left().size(), 1u);
    EXPECT_EQ(left()[0].rfind("tolm-selfplay-", 0), 0u);
    // An engine the run was starting as it was killed holds the lock
    // between its fork and its exec; the next run comes after that.
    std::string lock = tmp + "/" + left()[0] + "/lock";
    for (int i = 0; i < 1000; i++) {
        int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            close(fd);
        if (free)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A live run's folder (its lock held) and one being made (no lock yet)
    // stay.
    fs::create_directories(tmp + "/tolm-selfplay-live00");
    int held = open((tmp + "/tolm-selfplay-live00/lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    fs::create_directories(tmp + "/tolm-selfplay-new000");
    CommandResult next = runtolmin(folder, base("next.bin") + "--games 1", "", "TMPDIR=" + shellword(tmp));
    ASSERT_EQ(next.status, 0) << next.err;
    std::vector<std::string> stayed = left();
    std::sort(stayed.begin(), stayed.end());
    EXPECT_EQ(stayed, (std::vector<std::string>{"tolm-selfplay-live00", "tolm-selfplay-new000"}));
    close(held);
}

// More engines than the process may open files for is refused at once,
// with the reason; a soft limit below the hard one is raised.
TEST_F(Selfplay, MoreEnginesThanOpenFilesAllowIsRefusedAtOnce)
{
    CommandResult r =
        runtolmin(folder, base("many.bin") + "--games 100 --concurrency 40", "", "ulimit -n 48 && timeout 60");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("40 engine processes need about"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(ulimit -n)"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder + "/many.bin"));
    r = runtolmin(folder, base("raised.bin") + "--games 16 --concurrency 16", "", "ulimit -Sn 40 && timeout 120");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(gamesdone("raised.bin"), 16);
}
