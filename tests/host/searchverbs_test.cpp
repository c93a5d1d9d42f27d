// tolm move and tolm analyze through the engine's exports.
#include <gtest/gtest.h>

#include <sstream>

#include "board/legalmoves.h"
#include "host/fen.h"
#include "host/notation.h"
#include "support/command.h"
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
        EXPECT_EQ(report.rfind("depth ", 0), 0u) << r.out;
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
    EXPECT_EQ(r.out, "static -2000\nvalue -2000\n") << r.out;
}

TEST(SearchVerbs, BadArgumentsAreRefused)
{
    const char* bad[] = {
        "move", "move 'B:W33:B1'", "move 'B:W21-32:B1-12' --time", "move 'B:W21-32:B1-12' --time 0",
        "move 'B:W21-32:B1-12' --depth 3", "analyze 'B:W21-32:B1-12' --depth 0",
        "analyze 'B:W21-32:B1-12' --depth 3 --time 1", "analyze 'B:W21-32:B1-12' --time -1",
    };
    for (const char* args : bad)
        EXPECT_EQ(runtolm(args).status, 2) << args;
}
