// The game in the terminal, driven through its standard input.
#include <gtest/gtest.h>

#include "support/command.h"

namespace {

CommandResult play(const std::string& options, const std::string& input)
{
    return runtolm("play --time 0.05 " + options, input, "XDG_CONFIG_HOME=/nonexistent");
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

}  // namespace

TEST(Play, EndsWhenASideHasNoPiecesOrNoMove)
{
    struct Case {
        const char* options;
        const char* input;
        const char* end;
    } cases[] = {
        // The user takes the last piece.
        {"--black --from 'B:W14:B9'", "9x18\n", "Game over: black wins: white has no pieces left."},
        // The engine does.
        {"--black --from 'W:W14:B9'", "", "Game over: white wins: black has no pieces left."},
        {"--white --from 'W:W:B9'", "", "Game over: black wins: white has no pieces left."},
        // A blocked side loses.
        {"--black --from 'B:W5,6,K10:B1'", "", "Game over: white wins: black has no move."},
    };
    for (const Case& c : cases) {
        CommandResult r = play(c.options, c.input);
        EXPECT_EQ(r.status, 0) << c.options << ": " << r.err;
        EXPECT_NE(r.out.find(c.end), std::string::npos) << c.options << ":\n" << r.out;
    }
}

// The engine's king can only go between 4 and 8; the user's king goes
// between 25 and 29 until the position comes round a third time.
TEST(Play, EndsInADrawWhenThePositionRepeats)
{
    CommandResult r = play("--black --from 'B:WK4:B3,11,12,15,K25'", "25-29\n29-25\n25-29\n29-25\n25-29\n29-25\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Game over: drawn"), std::string::npos) << r.out;
}

TEST(Play, RefusesIllegalMovesWithAReasonAndTheLegalOnes)
{
    CommandResult r = play("--black", "11-17\n21-17\nhello\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("11-17 is not a legal move"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no black piece on square 21"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("'hello' is not a move"), std::string::npos) << r.out;
    EXPECT_EQ(count(r.out, "legal moves: 11-16 10-15 9-14 12-16 11-15 10-14 9-13\n"), 3u) << r.out;
}

TEST(Play, TheEngineMovesFirstForWhiteAndUndoTakesBackBothMoves)
{
    CommandResult r = play("--white", "moves\nundo\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("engine plays "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nothing to take back"), std::string::npos) << r.out;

    r = play("--black", "9-13\nundo\nmoves\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Back at the start: black's seven first moves again.
    EXPECT_NE(r.out.find("legal moves: 11-16 10-15 9-14 12-16 11-15 10-14 9-13\n"), std::string::npos) << r.out;
}

TEST(Play, BadOptionsAreRefused)
{
    for (const char* options : {"--time 0", "--time x", "--from 'B:W33:B1'", "--green"}) {
        CommandResult r = runtolm(std::string("play ") + options);
        EXPECT_EQ(r.status, 2) << options;
    }
}
