#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "match/gamepdn.h"
#include "match/matchrunner.h"
#include "notation/fen.h"
#include "notation/pdn.h"
#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// A match in a folder of its own, removed afterwards.
class Runner : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override
    {
        initbitcount();
        inithashkeys();
        char name[] = "/tmp/tolm-runner-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }

    static EngineSpec mock(const std::string& mode, const std::vector<std::string>& more = {})
    {
        EngineSpec s;
        s.path = TOLM_MOCKENGINE;
        s.args = {mode};
        s.args.insert(s.args.end(), more.begin(), more.end());
        return s;
    }
    // A data folder that does not exist, inside the test's own folder.
    EngineSpec library(const std::string& path) const
    {
        EngineSpec s;
        s.path = path;
        s.library = true;
        s.datafolder = folder + "/no-data";
        return s;
    }
    static Opening opening(const std::string& fen)
    {
        Opening o;
        std::string error;
        EXPECT_TRUE(parsefen(fen, &o.position, &o.colour, &error)) << error;
        o.name = fen;
        return o;
    }
    MatchOptions options(const EngineSpec& a, const EngineSpec& b, const std::vector<Opening>& openings)
    {
        MatchOptions o;
        o.engines = {a, b};
        o.openings = openings;
        o.movetime = 0.05;
        o.command = TOLM_COMMAND;
        o.workfolder = folder + "/work";
        o.pdnpath = folder + "/games.pdn";
        o.logpath = folder + "/match.log";
        o.keepfolder = folder;
        o.status = false;
        return o;
    }
    static Opening deckopening(int n)
    {
        std::vector<Opening> deck;
        std::string error;
        EXPECT_TRUE(readopenings(std::string(TOLM_SOURCE_DIR) + "/openings/three-move.txt", &deck, &error)) << error;
        return deck.at(static_cast<size_t>(n));
    }
};

}  // namespace

TEST_F(Runner, TheDeckHoldsTheThreeMoveOpenings)
{
    std::vector<Opening> deck;
    std::string error;
    ASSERT_TRUE(readopenings(std::string(TOLM_SOURCE_DIR) + "/openings/three-move.txt", &deck, &error)) << error;
    ASSERT_EQ(deck.size(), 156u);
    EXPECT_EQ(deck[0].name, "9-13 21-17 5-9");
    EXPECT_EQ(deck[0].colour, WHITE);
    EXPECT_EQ(formatfen(deck[0].position, deck[0].colour),
              "W:W17,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,6,7,8,9,10,11,12,13");
    // A line with an illegal move is refused with its place.
    writefile(folder + "/bad.txt", "# two openings\n11-15 23-19 8-11\n11-15 23-19 8-12\n");
    EXPECT_FALSE(readopenings(folder + "/bad.txt", &deck, &error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

// Each misbehaving engine plays B against a sound one: the game it spoils
// ends with the right cause in the other's favour, the fault is counted,
// and the match goes on with the next game.
TEST_F(Runner, AFaultyEngineLosesItsGameAndTheMatchGoesOn)
{
    struct Case {
        const char* name;
        EngineSpec b;
        const char* fen;  // white to move: B, white in the first game, moves first
        double stall, margin;
        Ending ending;
        size_t kind;  // the fault counter, crash 0 .. time 3
    } cases[] = {
        {"crash", mock("crash"), nullptr, 0, -1, Ending::Crash, 0},
        {"hang", mock("hang"), nullptr, 1.0, -1, Ending::Stall, 1},
        {"illegal", mock("illegal"), nullptr, 0, -1, Ending::Illegal, 2},
        {"garbage", mock("garbage"), nullptr, 0, -1, Ending::Illegal, 2},
        {"slow", mock("slow", {"3", "0.6"}), nullptr, 0, 0.2, Ending::Time, 3},
        {"short capture", mock("short"), "W:WK9:B6,7,10,14,15,16", 0, -1, Ending::Illegal, 2},
        {"library crash", library(TOLM_MOCKLIBRARY), nullptr, 0, -1, Ending::Crash, 0},
    };
    setenv("TOLM_MOCK_CRASHAT", "3", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opening start = c.fen ? opening(c.fen) : deckopening(0);
        MatchOptions o = options(mock("first"), c.b, {start});
        o.stall = c.stall;
        o.timemargin = c.margin;
        MatchResult r;
        std::string error;
        ASSERT_TRUE(runmatch(o, &r, &error)) << error;
        ASSERT_EQ(r.games.size(), 2u);
        const MatchGame& g = r.games[0];
        EXPECT_TRUE(g.played);
        EXPECT_EQ(g.verdict.ending, c.ending) << endingname(g.verdict.ending);
        EXPECT_EQ(g.faulty, 1);
        EXPECT_EQ(g.verdict.winner, BLACK);  // A has black in the first game
        EXPECT_TRUE(r.games[1].played);
        EXPECT_GE(r.faults[c.kind][1], 1);
        EXPECT_EQ(r.faults[c.kind][0], 0);
        EXPECT_GE(r.counts.wins, 1);
        // The log names the fault and the position it happened in.
        std::string log = readfile(o.logpath);
        EXPECT_NE(log.find(endingname(c.ending)), std::string::npos) << log;
        EXPECT_NE(log.find(" at W:"), std::string::npos) << log;
    }
    unsetenv("TOLM_MOCK_CRASHAT");
}

// A reply that does not fit is a fault of the game it comes in, and the
// engine is started afresh for the next: its leftovers are never read as the
// answer to the next game's requests, and a failed "newgame" is scored as
// the fault it was. Each mock misbehaves in every process it runs in, so
// both games go to A, each for B's own fault.
TEST_F(Runner, AReplyThatDoesNotFitIsAFaultOfItsGame)
{
    struct Case {
        const char* name;
        EngineSpec b;
        double stall;
        Ending ending;
        const char* detail;
    } cases[] = {
        {"move, then the move on a second line", mock("twolines"), 0, Ending::Illegal, "replied 'move'"},
        {"the move twice", mock("extra"), 0, Ending::BadReply, "before it was asked"},
        {"newgame answered wrongly", mock("newgamebad", {"1"}), 0, Ending::BadReply,
         "answered newgame with 'error not now'"},
        {"no answer to newgame", mock("newgamehang", {"1"}), 3.0, Ending::Stall, "did not start a new game: no reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchOptions o = options(mock("first"), c.b, {deckopening(0)});
        o.stall = c.stall;
        MatchResult r;
        std::string error;
        ASSERT_TRUE(runmatch(o, &r, &error)) << error;
        for (const MatchGame& g : r.games) {
            SCOPED_TRACE(g.round);
            EXPECT_TRUE(g.played);
            EXPECT_EQ(g.verdict.ending, c.ending) << endingname(g.verdict.ending) << ": " << g.detail;
            EXPECT_EQ(g.faulty, 1);
            EXPECT_EQ(apoints(g), 1);
            EXPECT_NE(g.detail.find(c.detail), std::string::npos) << g.detail;
        }
        size_t kind = static_cast<size_t>(c.ending) - static_cast<size_t>(Ending::Crash);
        EXPECT_EQ(r.faults[kind][1], 2);
        EXPECT_EQ(r.faults[0][1] + r.faults[0][0], c.ending == Ending::Crash ? 2 : 0);
        EXPECT_NE(resulttable(r, o).find("bad replies"), std::string::npos);
    }
}

// A program engine runs in its player's folder, not the runner's, and what
// it starts ends with it: when it quits at the end of the match and when it
// crashes in the middle of a game.
TEST_F(Runner, AnEngineRunsInAFolderOfItsOwnAndTakesItsChildrenAlong)
{
    MatchOptions where = options(mock("first"), mock("where", {folder + "/where"}), {deckopening(0)});
    MatchResult r;
    std::string error;
    ASSERT_TRUE(runmatch(where, &r, &error)) << error;
    std::string seen = readfile(folder + "/where");
    EXPECT_EQ(seen.rfind(fs::canonical(where.workfolder).string() + "/slot0-b", 0), 0u) << seen;

    for (const char* how : {"quits", "crash"}) {
        SCOPED_TRACE(how);
        fs::remove(folder + "/pids");
        MatchOptions o = options(mock("first"), mock("pid", {folder + "/pids", how}), {deckopening(0)});
        o.openings.resize(1);
        ASSERT_TRUE(runmatch(o, &r, &error)) << error;
        if (std::string(how) == "crash") {
            EXPECT_EQ(r.games[0].verdict.ending, Ending::Crash);
        }
        std::istringstream pids(readfile(folder + "/pids"));
        long engine = 0, child = 0;
        ASSERT_TRUE(pids >> engine >> child);
        // Gone, or a zombie no one has collected yet.
        bool gone = false;
        for (int i = 0; i < 2000 && !gone; i++) {
            std::string stat = readfile("/proc/" + std::to_string(child) + "/stat");
            size_t paren = stat.rfind(')');
            gone = stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
            if (!gone)
                usleep(10000);
        }
        EXPECT_TRUE(gone) << "the engine's child " << child << " outlived it";
        if (!gone)
            kill(static_cast<pid_t>(child), SIGKILL);
    }
}

TEST_F(Runner, ASlowEngineWithoutAMarginIsNotFlagged)
{
    MatchOptions o = options(mock("first"), mock("slow", {"3", "0.3"}), {deckopening(1)});
    o.maxplies = 10;
    MatchResult r;
    std::string error;
    ASSERT_TRUE(runmatch(o, &r, &error)) << error;
    for (const MatchGame& g : r.games)
        EXPECT_EQ(g.verdict.ending, Ending::MaxLength);
}

TEST_F(Runner, AnEngineThatCannotStartStopsTheMatch)
{
    MatchOptions o = options(mock("first"), mock("silent"), {deckopening(0)});
    o.stall = 0.5;
    MatchResult r;
    std::string error;
    EXPECT_FALSE(runmatch(o, &r, &error));
    EXPECT_NE(error.find("engine B"), std::string::npos) << error;
}

// The endings the rules decide, through whole games between two engines
// that play their first move.
TEST_F(Runner, GamesEndByTheRules)
{
    struct Case {
        const char* fen;
        int maxplies;
        Ending ending;
        int winner;  // of the first game
        int plies;
    } cases[] = {
        {"W:W:B1", 0, Ending::NoMoves, BLACK, 0},     {"B:W29,30:B25", 0, Ending::NoMoves, WHITE, 0},
        {"B:W18:B14", 0, Ending::NoMoves, BLACK, 1},  {STARTFEN, 6, Ending::MaxLength, 0, 6},
        {"B:WK32:BK1", 0, Ending::Repetition, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        MatchOptions o = options(mock("first"), mock("first"), {opening(c.fen)});
        o.maxplies = c.maxplies;
        MatchResult r;
        std::string error;
        ASSERT_TRUE(runmatch(o, &r, &error)) << error;
        EXPECT_EQ(r.games[0].verdict.ending, c.ending) << endingname(r.games[0].verdict.ending);
        EXPECT_EQ(r.games[0].verdict.winner, c.winner);
        if (c.plies >= 0) {
            EXPECT_EQ(r.games[0].moves.size(), static_cast<size_t>(c.plies));
        }
        EXPECT_EQ(r.faults, (std::array<std::array<int, 2>, FAULTKINDS>{}));
    }
}

TEST_F(Runner, TheDatabaseAdjudicatesWhatItCovers)
{
    struct Case {
        const char* fen;
        int winner;
    } cases[] = {
        {"W:WK1:BK30,K31", BLACK},  // two kings against one: the side with two wins
        {"B:WK1:BK30,K31", BLACK},
        {"B:WK1:BK32", 0},  // one king each: drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        MatchOptions o = options(mock("first"), mock("first"), {opening(c.fen)});
        o.adjudicate = true;
        o.adjudicatordata = TOLM_TESTDATA;
        MatchResult r;
        std::string error;
        ASSERT_TRUE(runmatch(o, &r, &error)) << error;
        EXPECT_EQ(r.games[0].verdict.ending, Ending::Database);
        EXPECT_EQ(r.games[0].verdict.winner, c.winner);
        EXPECT_TRUE(r.games[0].moves.empty());
    }
}

// Tolm against itself over 20 openings at a very short time a move: no
// fault, and the PDN it writes reads back to the same games, replaying
// legally from each FEN tag.
TEST_F(Runner, TolmAgainstItselfPlaysCleanGamesThatReadBack)
{
    std::vector<Opening> deck;
    for (int i = 0; i < 20; i++)
        deck.push_back(deckopening(i * 7));
    MatchOptions o = options(library(TOLM_LIBRARY), library(TOLM_LIBRARY), deck);
    o.movetime = 0.01;
    o.concurrency = 4;
    o.maxplies = 300;
    MatchResult r;
    std::string error;
    ASSERT_TRUE(runmatch(o, &r, &error)) << error;
    ASSERT_EQ(r.games.size(), 40u);
    EXPECT_EQ(r.faults, (std::array<std::array<int, 2>, FAULTKINDS>{}));
    EXPECT_EQ(r.counts.wins + r.counts.draws + r.counts.losses, 40);
    EXPECT_EQ(r.pairs.total(), 20);

    std::vector<PdnGame> games;
    ASSERT_TRUE(parsepdn(readfile(o.pdnpath), &games, &error)) << error;
    ASSERT_EQ(games.size(), 40u);
    for (size_t i = 0; i < games.size(); i++) {
        SCOPED_TRACE("round " + std::to_string(i + 1));
        const MatchGame& g = r.games[i];
        EXPECT_TRUE(g.played);
        EXPECT_FALSE(isfault(g.verdict.ending));
        EXPECT_EQ(games[i].tag("Round"), std::to_string(i + 1));
        EXPECT_EQ(games[i].tag("GameType"), "21");
        EXPECT_EQ(games[i].tag("SetUp"), "1");
        EXPECT_EQ(games[i].tag("Result"), resultmarker(g.verdict.winner));
        EXPECT_EQ(games[i].result, resultmarker(g.verdict.winner));
        Position start;
        int colour;
        std::vector<Move> moves;
        ASSERT_TRUE(replaypdn(games[i], &start, &colour, &moves, &error)) << error;
        EXPECT_TRUE(sameposition(start, deck[i / 2].position));
        EXPECT_EQ(colour, deck[i / 2].colour);
        ASSERT_EQ(moves.size(), g.moves.size());
        for (size_t m = 0; m < moves.size(); m++)
            EXPECT_TRUE(samemove(moves[m], g.moves[m])) << "ply " << m + 1;
    }
}

TEST_F(Runner, OnAClockAnEngineThatOverstepsItLoses)
{
    // Half a second for the game; the third move alone takes 0.7 s.
    MatchOptions o = options(mock("first"), mock("slow", {"3", "0.7"}), {deckopening(0)});
    o.clockbase = 0.5;
    o.clockincrement = 0;
    o.timemargin = 0.1;
    MatchResult r;
    std::string error;
    ASSERT_TRUE(runmatch(o, &r, &error)) << error;
    EXPECT_EQ(r.games[0].verdict.ending, Ending::Time);
    EXPECT_EQ(r.games[0].faulty, 1);
    EXPECT_GE(r.faults[3][1], 1);
    EXPECT_EQ(r.faults[3][0], 0);
}

// The SPRT stops a match once it decides, with --sprt 0 50 0.05 0.05:
// - openings that A wins twice (B fails its first move) alternating with
//   ones that the colours decide (the side to move has no piece): pairs of
//   2 and of 1, strong evidence for A;
// - every pair won 2-0: no spread in the pair scores at all, but the ratio
//   grows by 0.1336 a pair and passes log 19 at the 23rd.
TEST_F(Runner, TheSprtStopsTheMatchOnceItDecides)
{
    std::vector<Opening> alternating, whitewash;
    for (int i = 0; i < 20; i++) {
        alternating.push_back(deckopening(i));
        alternating.push_back(opening("W:W:B1"));
    }
    for (int i = 0; i < 40; i++)
        whitewash.push_back(deckopening(i));
    for (const std::vector<Opening>* deck : {&alternating, &whitewash}) {
        SCOPED_TRACE(deck == &whitewash ? "whitewash" : "alternating");
        MatchOptions o = options(mock("first"), mock("illegal", {"1"}), *deck);
        o.sprt = true;
        o.elo0 = 0;
        o.elo1 = 50;
        MatchResult r;
        std::string error;
        ASSERT_TRUE(runmatch(o, &r, &error)) << error;
        EXPECT_TRUE(r.sprtstopped);
        long played = r.counts.wins + r.counts.draws + r.counts.losses;
        EXPECT_LT(played, 80);
        EXPECT_EQ(sprtstate(sprtllr(r.pairs, 0, 50), sprtbounds(0.05, 0.05)), SprtState::AcceptH1);
        EXPECT_NE(resulttable(r, o).find("H1 accepted"), std::string::npos) << resulttable(r, o);
        if (deck == &whitewash) {
            EXPECT_EQ(r.pairs.pairs[4], 23);
            EXPECT_EQ(r.pairs.total(), 23);
        }
        // The games before the stop are all in the PDN.
        std::vector<PdnGame> games;
        ASSERT_TRUE(parsepdn(readfile(o.pdnpath), &games, &error)) << error;
        EXPECT_EQ(static_cast<long>(games.size()), played);
    }
}

// A games file or log whose reader goes away (a pipe closed at the other
// end after the first write) fails at the next write: the match ends with
// the reason, and what the file would have held is kept in a file of the
// keep folder that the reason names.
TEST_F(Runner, AFileThatFailsEndsTheMatchAndItsContentIsKept)
{
    signal(SIGPIPE, SIG_IGN);
    std::vector<Opening> deck;
    for (int i = 0; i < 10; i++)
        deck.push_back(deckopening(i));
    for (bool log : {false, true}) {
        SCOPED_TRACE(log ? "log" : "games");
        // Faults for the log to hold: B's process crashes at its third move;
        // for the games, B takes 20 ms a move, so they end one by one.
        MatchOptions o = options(mock("first"), log ? mock("crash") : mock("slow", {"1", "0.02"}), deck);
        o.maxplies = 6;
        std::string& path = log ? o.logpath : o.pdnpath;
        path = folder + (log ? "/log.fifo" : "/games.fifo");
        // The runner takes only a pipe someone reads: the reader is there
        // before it opens the pipe, and leaves after the first text.
        std::thread reader = readeronce(path);
        MatchResult r;
        std::string error;
        bool ok = runmatch(o, &r, &error);
        reader.join();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(r.enginefailed);
        EXPECT_NE(error.find("cannot write " + path + ": Broken pipe"), std::string::npos) << error;
        long played = r.counts.wins + r.counts.draws + r.counts.losses;
        EXPECT_GE(played, 1);
        EXPECT_LT(played, 20);
        size_t at = error.find(" kept in ");
        ASSERT_NE(at, std::string::npos) << error;
        std::string kept = error.substr(at + 9);
        EXPECT_EQ(fs::path(kept).parent_path(), fs::path(folder)) << kept;
        if (log) {
            EXPECT_EQ(linecount(readfile(kept)), static_cast<size_t>(r.faults[0][1])) << readfile(kept);
            EXPECT_NE(readfile(kept).find("crash by Mock crash"), std::string::npos);
        } else {
            // Everything played is in the file kept.
            std::vector<PdnGame> games;
            ASSERT_TRUE(parsepdn(readfile(kept), &games, &error)) << error;
            EXPECT_EQ(static_cast<long>(games.size()), played);
        }
        fs::remove(kept);
    }
}
