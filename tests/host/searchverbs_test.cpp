// tolm move and tolm analyze through the engine's exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "board/legalmoves.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "support/command.h"
#include "support/files.h"
#include "support/positions.h"

TEST(MoveVerb, PrintsALegalMoveItsResultAndTheReportLine)
{
    std::vector<Sample> samples = randomgames(31, 2, 60);
    for (size_t i = 0; i < samples.size(); i += 3) {
        const Sample& s = samples[i];
        std::string fen = formatfen(s.position, s.colour);
        CommandResult r = runtolm("move " + shellword(fen) + " --time 0.02");
        ASSERT_EQ(r.status, 0) << fen << ": " << r.err;
        std::istringstream lines(r.out);
        std::string move, result, report;
        std::getline(lines, move);
        std::getline(lines, result);
        std::getline(lines, report);
        Move list[MAXMOVES];
        int n = legalmoves(s.position, s.colour, list);
        if (n == 0) {
            EXPECT_EQ(move, "none") << fen;
            EXPECT_EQ(result, "result loss") << fen;
            continue;
        }
        std::vector<Move> moves(list, list + n);
        std::string error;
        EXPECT_GE(findmove(s.position, s.colour, moves, move, &error), 0) << fen << ": " << move;
        EXPECT_EQ(result.rfind("result ", 0), 0u) << r.out;
        // The last iteration's line, or the hard limit's when a loaded
        // machine kept the process from the first one's end.
        EXPECT_TRUE(report.rfind("depth ", 0) == 0 || report.rfind("interrupt: ", 0) == 0) << r.out;
    }
}

TEST(MoveVerb, NoLegalMove)
{
    CommandResult r = runtolm("move " + shellword("B:W5,6,K10:B1"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 17), "none\nresult loss\n") << r.out;
}

TEST(AnalyzeVerb, StaticAndSearchedValue)
{
    CommandResult r = runtolm("analyze " + shellword("B:W21-32:B1-12") + " --depth 5");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("static 2\nvalue ", 0), 0u) << r.out;
    // A man up with nothing else on the board is decided.
    r = runtolm("analyze " + shellword("W:W:B9") + " --time 0.1");
    EXPECT_EQ(r.out.rfind("static -2000\nvalue -2000\n", 0), 0u) << r.out;
    // Then the search's last report line, with its database share (the
    // variation line comes first when there is one).
    std::string report = r.out.substr(r.out.find("value -2000\n") + 12);
    if (report.rfind("pv ", 0) == 0)
        report = report.substr(report.find('\n') + 1);
    EXPECT_EQ(report.rfind("depth ", 0), 0u) << r.out;
    EXPECT_NE(report.find("  db "), std::string::npos) << r.out;
}

// The variation in standard notation replays legally from the position and
// is the engine's own, read past its padding ("18x 9", " 4- 8").
TEST(AnalyzeVerb, PrintsTheVariationInStandardNotation)
{
    for (const char* fen : {"W:W18,K30:B14,10", "B:W21-32:B1-12", "B:W14,23,31:B1,K32"}) {
        CommandResult r = runtolm("analyze " + shellword(fen) + " --depth 7");
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(r.out);
        std::string line, pv, report;
        while (std::getline(lines, line)) {
            if (line.rfind("pv ", 0) == 0)
                pv = line.substr(3);
            if (line.rfind("depth ", 0) == 0)
                report = line;
        }
        ASSERT_FALSE(pv.empty()) << r.out;
        EXPECT_EQ(pv.find("  "), std::string::npos) << pv;
        Position p;
        int colour;
        std::string error;
        ASSERT_TRUE(parsefen(fen, &p, &colour, &error));
        std::istringstream words(pv);
        std::string engineline;  // the report's variation with its padding taken out
        for (std::string w; words >> w;) {
            Move list[MAXMOVES];
            int n = legalmoves(p, colour, list);
            int i = findmove(p, colour, std::vector<Move>(list, list + n), w, &error);
            ASSERT_GE(i, 0) << w << " in " << pv << ": " << error;
            EXPECT_EQ(w, movenotation(p, colour, list[i]));
            domove(p, list[i]);
            colour ^= 3;
        }
        std::string raw = report.substr(report.find(" pv ") + 4);
        raw.erase(std::remove(raw.begin(), raw.end(), ' '), raw.end());
        std::string plain = pv;
        plain.erase(std::remove(plain.begin(), plain.end(), ' '), plain.end());
        EXPECT_EQ(raw.rfind(plain, 0), 0u) << report << " | " << pv;
    }
}

// A PDN file names the position at the end of its game or after move N.
TEST(AnalyzeVerb, TakesAPositionFromAPdnFile)
{
    std::string folder = scratchfolder();
    writefile(folder + "/g.pdn", "[Event \"a\"]\n\n1. 11-15 23-19 2. 8-11 22-17 *\n\n"
                                 "[Event \"b\"]\n[SetUp \"1\"]\n[FEN \"W:W18,K30:B14,10\"]\n\n1... 18x9 *\n");
    struct Case {
        const char* args;
        const char* fen;  // what show prints for it
    } cases[] = {
        {"g.pdn", "B:W17,19,21,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,9,10,11,12,15"},
        {"g.pdn --after 1", "B:W19,21,22,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,12,15"},
        {"--after 2 g.pdn", "B:W17,19,21,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,9,10,11,12,15"},
        {"g.pdn --game 2", "B:W9,K30:B10"},
        {"g.pdn --game 2 --after 1", "B:W9,K30:B10"},
    };
    for (const Case& c : cases) {
        CommandResult r = runtolmin(folder, std::string("show ") + c.args);
        ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
        EXPECT_NE(r.out.find(std::string("\n") + c.fen + "\n"), std::string::npos) << c.args << ":\n" << r.out;
    }
    for (const char* verb : {"analyze --depth 3", "move --time 0.02", "eval"}) {
        CommandResult r = runtolmin(folder, std::string(verb) + " g.pdn --game 2");
        EXPECT_EQ(r.status, 0) << verb << ": " << r.err;
    }
    for (const char* bad : {"g.pdn --game 3", "g.pdn --after 3", "g.pdn --game 2 --after 2"}) {
        CommandResult r = runtolmin(folder, std::string("analyze ") + bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("not a"), std::string::npos) << bad << ": " << r.err;
    }
    // A FEN is the FEN even where a file has its name (a file named like
    // one is ./NAME), for every verb that takes a position and for play.
    std::filesystem::copy_file(folder + "/g.pdn", folder + "/B:W32:BK1");
    CommandResult r = runtolmin(folder, "show B:W32:BK1");
    EXPECT_NE(r.out.find("\nB:W32:BK1\n"), std::string::npos) << r.out;
    r = runtolmin(folder, "show ./B:W32:BK1");
    EXPECT_NE(r.out.find("\nB:W17,19,21,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,9,10,11,12,15\n"), std::string::npos)
        << r.out;
    r = runtolmin(folder, "play --time 0.05 --from B:W32:BK1", "fen\nquit\n");
    EXPECT_NE(r.out.find("): B:W32:BK1\n"), std::string::npos) << r.out;
    r = runtolmin(folder, "show B:W32:BK1 --game 2");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--game and --after take a PDN file, not a FEN (the file of that name is ./B:W32:BK1)"),
              std::string::npos)
        << r.err;
    std::filesystem::remove_all(folder);
}

TEST(DbVerbs, InfoAndLookupThroughTheEngine)
{
    std::string data = "--data " + shellword(TOLM_TESTDATA) + " ";
    CommandResult r = runtolm(data + "db info");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("maxpieces " + std::to_string(TOLM_TESTDB_PIECES < 4 ? 4 : TOLM_TESTDB_PIECES), 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find("db4: 577 slices"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cache: 2000 blocks"), std::string::npos) << r.out;
    struct Case {
        const char* fen;
        const char* answer;
    } cases[] = {
        {"B:WK1:BK10,K19", "win"},  // two kings against one
        {"W:WK1:BK10,K19", "loss"},
        {"B:WK1:BK32", "draw"},             // a king each
        {"B:W21-32:B1-12", "not covered"},  // the start
        // A capture on the board: the database holds no such position.
        {"B:W14:B10", "not covered: the side to move has a capture"},
        {"W:W15:B6,10", "not covered: the side not to move has a capture pending"},
    };
    for (const Case& c : cases) {
        r = runtolm(data + "db lookup " + shellword(c.fen));
        EXPECT_EQ(r.out, std::string(c.answer) + "\n") << c.fen << r.err;
    }
    // The data folder can also come from the environment; without one the
    // current directory (here a fresh one) holds no database.
    r = runtolm("db lookup " + shellword("B:WK1:BK32"), "", "TOLM_DATA=" + shellword(TOLM_TESTDATA));
    EXPECT_EQ(r.out, "draw\n");
    r = runtolm("db info");
    EXPECT_EQ(r.out.rfind("no endgame database installed (no db/db2.idx)\ndata folder: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" (the current directory)\n"), std::string::npos) << r.out;
    EXPECT_EQ(runtolm("db lookup").status, 2);
    EXPECT_EQ(runtolm("db frob").status, 2);
}

TEST(SearchVerbs, BadArgumentsAreRefused)
{
    const char* bad[] = {
        "move",
        "move 'B:W33:B1'",
        "move 'B:W21-32:B1-12' --time",
        "move 'B:W21-32:B1-12' --time 0",
        "move 'B:W21-32:B1-12' --depth 3",
        "analyze 'B:W21-32:B1-12' --depth 0",
        "analyze 'B:W21-32:B1-12' --depth 3 --time 1",
        "analyze 'B:W21-32:B1-12' --time -1",
    };
    for (const char* args : bad)
        EXPECT_EQ(runtolm(args).status, 2) << args;
}
