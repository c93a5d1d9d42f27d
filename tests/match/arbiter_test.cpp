#include <gtest/gtest.h>

#include <set>

#include "board/bitcount.h"
#include "match/arbiter.h"
#include "notation/fen.h"
#include "notation/notation.h"

namespace {

GameState fromfen(const char* fen, int maxplies = 0)
{
    Position p;
    int colour;
    std::string error;
    EXPECT_TRUE(parsefen(fen, &p, &colour, &error)) << fen << ": " << error;
    return GameState(p, colour, maxplies);
}

void playtext(GameState* g, const std::string& text)
{
    std::vector<Move> legal = g->legal();
    std::string error;
    int i = findmove(g->position(), g->tomove(), legal, text, &error);
    ASSERT_GE(i, 0) << text << ": " << error;
    g->play(legal[static_cast<size_t>(i)]);
}

// Quiet king moves that never come back to a position already seen and
// never leave a capture on the board: the walk the 40-move rule must end.
// Depth first, so a walk that runs into a corner backs out of it.
bool wander(GameState* g, std::set<std::pair<std::string, int>>* seen, int plies)
{
    if (plies == 0)
        return true;
    if (g->verdict().ending != Ending::None)
        return false;
    for (const Move& m : g->legal()) {
        bool capture = (g->tomove() == BLACK ? (m.wm | m.wk) : (m.bm | m.bk)) != 0;
        bool man = (m.bm | m.wm) != 0;
        if (capture || man)
            continue;
        GameState next = *g;
        next.play(m);
        std::pair<std::string, int> key{formatfen(next.position(), next.tomove()), next.tomove()};
        std::vector<Move> replies = next.legal();
        bool threat = !replies.empty() &&
                      (next.tomove() == BLACK ? (replies[0].wm | replies[0].wk) : (replies[0].bm | replies[0].bk)) != 0;
        if (threat || seen->count(key))
            continue;
        seen->insert(key);
        if (wander(&next, seen, plies - 1)) {
            *g = next;
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(Arbiter, NoPieceOrNoMoveLoses)
{
    initbitcount();
    struct Case {
        const char* fen;
        int winner;
    } cases[] = {
        {"B:W29,30:B25", WHITE},     // a black man hemmed in on its last row but one
        {"W:W:B1", BLACK},           // white has no piece
        {"B:WK10:B", WHITE},         // black has no piece
        {"W:W5:BK1,K9,K10", BLACK},  // a white man blocked by kings
    };
    for (const Case& c : cases) {
        GameState g = fromfen(c.fen);
        Verdict v = g.verdict();
        EXPECT_EQ(v.ending, Ending::NoMoves) << c.fen;
        EXPECT_EQ(v.winner, c.winner) << c.fen;
    }
    // The last piece taken ends the game on the next turn.
    GameState g = fromfen("B:W18:B14");
    EXPECT_EQ(g.verdict().ending, Ending::None);
    playtext(&g, "14x23");
    EXPECT_EQ(g.verdict().ending, Ending::NoMoves);
    EXPECT_EQ(g.verdict().winner, BLACK);
}

TEST(Arbiter, ThirdRepetitionWithTheSameSideToMoveDraws)
{
    initbitcount();
    GameState g = fromfen("B:WK32:BK1");
    const char* shuffle[] = {"1-6", "32-27", "6-1", "27-32"};
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(g.verdict().ending, Ending::None) << "round " << round << " ply " << i;
            playtext(&g, shuffle[i]);
        }
    }
    // The start position is back for the third time, black to move.
    EXPECT_EQ(g.verdict().ending, Ending::Repetition);
    EXPECT_EQ(g.verdict().winner, 0);

    // The same squares with the other side to move do not count.
    GameState h = fromfen("B:WK32:BK1");
    const char* triangle[] = {"1-6", "32-27", "6-9", "27-32", "9-6", "32-27", "6-1", "27-32"};
    for (const char* m : triangle) {
        playtext(&h, m);
        EXPECT_EQ(h.verdict().ending, Ending::None) << m;
    }
}

TEST(Arbiter, ACaptureOrAManMoveForgetsEarlierPositions)
{
    initbitcount();
    // Kings shuffle, a man moves, they shuffle again: the positions before
    // the man's move cannot repeat, and the quiet count starts over.
    GameState g = fromfen("B:WK32,20:BK1,5");
    for (const char* m : {"1-6", "32-27", "6-1", "27-32", "1-6", "32-27", "6-1"}) {
        playtext(&g, m);
        EXPECT_EQ(g.verdict().ending, Ending::None) << m;
    }
    EXPECT_EQ(g.quietplies(), 7);
    GameState withman = g;
    playtext(&withman, "20-16");
    EXPECT_EQ(withman.quietplies(), 0);
    playtext(&g, "27-32");
    EXPECT_EQ(g.verdict().ending, Ending::Repetition);
}

TEST(Arbiter, FortyMovesEachWithoutCaptureOrManMoveDraw)
{
    initbitcount();
    GameState g = fromfen("B:WK29,K30,K31,24:BK1,K2,K3,9");
    std::set<std::pair<std::string, int>> seen{{formatfen(g.position(), g.tomove()), g.tomove()}};
    ASSERT_TRUE(wander(&g, &seen, QUIETPLIESDRAW - 1));
    EXPECT_EQ(g.quietplies(), QUIETPLIESDRAW - 1);
    EXPECT_EQ(g.verdict().ending, Ending::None);
    // A man's move on the last quiet ply starts the count again...
    GameState reset = g;
    std::vector<Move> legal = reset.legal();
    bool manmoved = false;
    for (const Move& m : legal)
        if ((m.wm | m.bm) != 0 && (m.wk | m.bk) == 0) {
            reset.play(m);
            manmoved = true;
            break;
        }
    ASSERT_TRUE(manmoved);
    EXPECT_EQ(reset.quietplies(), 0);
    EXPECT_EQ(reset.verdict().ending, Ending::None);
    // ...a king's move makes it 80 and ends the game.
    ASSERT_TRUE(wander(&g, &seen, 1));
    EXPECT_EQ(g.verdict().ending, Ending::FortyMoves);
    EXPECT_EQ(g.verdict().winner, 0);
}

TEST(Arbiter, TheLengthLimitDraws)
{
    initbitcount();
    GameState g = fromfen(STARTFEN, 4);
    for (const char* m : {"11-15", "23-19", "8-11"}) {
        playtext(&g, m);
        EXPECT_EQ(g.verdict().ending, Ending::None);
    }
    playtext(&g, "22-17");
    EXPECT_EQ(g.verdict().ending, Ending::MaxLength);
    EXPECT_EQ(g.plies(), 4);
}

// What the arbiter makes of an engine's move text: every legal move from its
// notation, a capture named by all its landing squares even when a longer
// one shares its two ends, and the short form only when it names one move.
TEST(Arbiter, ReadsTheMovesEnginesWrite)
{
    initbitcount();
    struct Case {
        const char* fen;
        const char* text;
        const char* move;   // the move it names, by its full path; null: refused
        const char* error;  // part of the reason when refused
    } cases[] = {
        // The white king on 18 jumps 22 to 25, or goes round 15, 7, 6, 14
        // and 22 back through 18 to 25: two captures from 18 to 25.
        {"W:WK18,K32:BK6,K7,K14,K15,22", "18x25", "18x25", nullptr},
        {"W:WK18,K32:BK6,K7,K14,K15,22", "18x11x2x9x18x25", "18x11x2x9x18x25", nullptr},
        {"W:WK18,K32:BK6,K7,K14,K15,22", "18x11x25", nullptr, "none of them"},
        {"W:WK18,K32:BK6,K7,K14,K15,22", "18-25", nullptr, "is a capture: write it as 18x25"},
        // The man on 2 takes 7 and 15 or 6 and 14, landing on 18 both ways.
        {"B:W6,7,14,15:B2", "2x18", nullptr, "ambiguous"},
        {"B:W6,7,14,15:B2", "2x11x18", "2x11x18", nullptr},
        {"B:W6,7,14,15:B2", "2-11-18", nullptr, "is a capture"},
        // One capture from 9 to 27: its short form is enough, a dash is not.
        {"B:W14,23:B9", "9x27", "9x18x27", nullptr},
        {"B:W14,23:B9", "9-27", nullptr, "is a capture: write it as 9x18x27"},
        {"B:W14,23:B9", "9x18-27", nullptr, "is a capture"},
        // Steps are written with a dash.
        {STARTFEN, "11-15", "11-15", nullptr},
        {STARTFEN, "11x15", nullptr, "not a capture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        GameState g = fromfen(c.fen);
        std::vector<Move> legal = g.legal();
        std::string why;
        int i = readenginemove(g.position(), g.tomove(), legal, c.text, &why);
        if (c.move == nullptr) {
            EXPECT_EQ(i, -1);
            EXPECT_NE(why.find(c.error), std::string::npos) << why;
            continue;
        }
        ASSERT_GE(i, 0) << why;
        // The move's paths, written with the separator the case uses.
        std::string separator = std::string(c.move).find('x') != std::string::npos ? "x" : "-";
        bool named = false;
        for (const std::vector<int>& path : movepaths(g.position(), g.tomove(), legal[static_cast<size_t>(i)])) {
            std::string text = std::to_string(path[0]);
            for (size_t k = 1; k < path.size(); k++) {
                text += separator;
                text += std::to_string(path[k]);
            }
            named = named || text == c.move;
        }
        EXPECT_TRUE(named) << movenotation(g.position(), g.tomove(), legal[static_cast<size_t>(i)]);
    }
    // Every legal move of a busy position reads back from its notation.
    GameState g = fromfen("W:WK18,K32:BK6,K7,K14,K15,22");
    std::vector<Move> legal = g.legal();
    for (size_t i = 0; i < legal.size(); i++) {
        std::string why;
        EXPECT_EQ(
            readenginemove(g.position(), g.tomove(), legal, movenotation(g.position(), g.tomove(), legal[i]), &why),
            static_cast<int>(i))
            << why;
    }
}
