// The generators against the square-by-square reference, and the worked
// cases of generation order, masks and scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/captures.h"
#include "board/historycounts.h"
#include "board/legalmoves.h"
#include "board/movetext.h"
#include "board/quietmoves.h"
#include "support/listorder.h"
#include "support/positions.h"
#include "support/reference.h"
#include "support/squarelist.h"

namespace {

bool lessposition(const Position& a, const Position& b)
{
    return std::tie(a.bm, a.bk, a.wm, a.wk) < std::tie(b.bm, b.bk, b.wm, b.wk);
}

std::vector<Position> sorted(std::vector<Position> v)
{
    std::sort(v.begin(), v.end(), lessposition);
    return v;
}

std::vector<Position> results(const Position& p, const Move* list, int count)
{
    std::vector<Position> out;
    for (int i = 0; i < count; i++) {
        Position q = p;
        domove(q, list[i]);
        out.push_back(q);
    }
    return out;
}

std::string texts(const Position& p, int colour, const Move* list, int count)
{
    std::string out;
    for (int i = 0; i < count; i++) {
        char text[MOVETEXTSIZE];
        movetotext(list[i], p, colour, text);
        out += std::string(i ? " " : "") + text;
    }
    return out;
}

// Compares every generator with the reference on one position.
void checkagainstreference(const Sample& s)
{
    const Position& p = s.position;
    std::vector<Position> expected = sorted(reference::successors(p, s.colour));
    bool captures = reference::mustcapture(p, s.colour);
    ASSERT_EQ(testcapture(p, s.colour), captures ? 1 : 0);

    Move list[MAXMOVES];
    int scores[MAXMOVES];
    int count = captures ? generatecaptures(p, list, scores, s.colour, NOMOVE)
                         : generatemoves(p, list, scores, s.colour, NOMOVE, 0);
    ASSERT_EQ(sorted(results(p, list, count)), expected);
    // The same moves in the same order, and for captures the same scores:
    // the search's node counts depend on both.
    std::vector<reference::Listed> ordered =
        captures ? reference::capturelist(p, s.colour) : reference::quietlist(p, s.colour);
    ASSERT_EQ(count, static_cast<int>(ordered.size()));
    for (int i = 0; i < count; i++) {
        ASSERT_TRUE(samemove(list[i], ordered[i].move)) << "move " << i;
        if (captures) {
            ASSERT_EQ(scores[i], ordered[i].score) << "move " << i;
        }
    }

    Move legal[MAXMOVES];
    int n = legalmoves(p, s.colour, legal);
    ASSERT_EQ(n, count);
    for (int i = 0; i < n; i++)
        ASSERT_TRUE(samemove(legal[i], list[i])) << "move " << i;
    if (!captures) {
        Move quiet[MAXMOVES];
        ASSERT_EQ(listquietmoves(p, quiet, s.colour), n);
        for (int i = 0; i < n; i++)
            ASSERT_TRUE(samemove(quiet[i], list[i])) << "move " << i;
    }
    if (!captures) {
        ASSERT_EQ(countquietmoves(p, s.colour), n);
    }
    // Perft's counters: captures counted without being listed.
    ASSERT_EQ(countcaptures(p, s.colour), captures ? n : 0);
    // No move leaves two pieces on one square.
    for (int i = 0; i < n; i++) {
        Position q = p;
        domove(q, legal[i]);
        ASSERT_EQ((q.bm & q.bk) | (q.wm & q.wk) | ((q.bm | q.bk) & (q.wm | q.wk)), 0u);
    }
}

}  // namespace

bool operator==(const Position& a, const Position& b)
{
    return sameposition(a, b);
}

TEST(MoveGeneration, AgreesWithReferenceAlongRandomGames)
{
    for (const Sample& s : randomgames(1, 300, 120))
        ASSERT_NO_FATAL_FAILURE(checkagainstreference(s));
}

TEST(MoveGeneration, AgreesWithReferenceOnSparseKingPositions)
{
    for (const Sample& s : randomsparse(2, 20000, 8))
        ASSERT_NO_FATAL_FAILURE(checkagainstreference(s));
    for (const Sample& s : randomsparse(3, 5000, 12))
        ASSERT_NO_FATAL_FAILURE(checkagainstreference(s));
}

TEST(MoveGeneration, StartPositionOrder)
{
    Position p = startposition();
    Move list[MAXMOVES];
    int scores[MAXMOVES];
    int n = generatemoves(p, list, scores, BLACK, NOMOVE, 0);
    EXPECT_EQ(texts(p, BLACK, list, n), "11-16 10-15  9-14 12-16 11-15 10-14  9-13");
    n = generatemoves(p, list, scores, WHITE, NOMOVE, 0);
    EXPECT_EQ(texts(p, WHITE, list, n), "24-20 23-19 22-18 21-17 24-19 23-18 22-17");
    EXPECT_EQ(testcapture(p, BLACK), 0);
    EXPECT_EQ(testcapture(p, WHITE), 0);
}

TEST(MoveGeneration, PromotionAndKingMasks)
{
    Move list[MAXMOVES];
    int scores[MAXMOVES];
    Position man{sq({27}), 0, sq({5}), 0};
    int n = listquietmoves(man, list, BLACK);
    ASSERT_EQ(n, 2);
    const Move* crown = std::find_if(list, list + n, [](const Move& m) { return m.bk != 0; });
    ASSERT_NE(crown, list + n);
    EXPECT_TRUE(samemove(*crown, Move{sq({27}), sq({32}), 0, 0}));
    Position made = man;
    domove(made, *crown);
    EXPECT_EQ(made.bm, 0u);
    EXPECT_EQ(made.bk, sq({32}));
    domove(made, *crown);
    EXPECT_TRUE(sameposition(made, man));

    Position king{0, sq({32}), sq({5}), 0};
    n = generatemoves(king, list, scores, BLACK, NOMOVE, 0);
    EXPECT_EQ(texts(king, BLACK, list, n), "32-28 32-27");
}

TEST(MoveGeneration, CaptureCasesAndScores)
{
    Move list[MAXMOVES];
    int scores[MAXMOVES];
    struct Case {
        const char* name;
        Position p;
        int colour;
        const char* texts;
        std::vector<int> scores;
    } cases[] = {
        {"single jump to the centre", {sq({9}), 0, sq({14}), 0}, BLACK, " 9x18", {11}},
        {"double jump, partial not listed", {sq({9}), 0, sq({14, 23}), 0}, BLACK, " 9x27", {20}},
        {"king taken counts 13", {sq({9}), 0, 0, sq({14})}, BLACK, " 9x18", {14}},
        {"king ends on 15", {0, sq({24}), sq({19}), 0}, BLACK, "24x15", {12}},
        // Crowned on 31 it stops, though a king there could go on over 27.
        {"crowned man stops", {sq({22}), 0, sq({26, 27}), 0}, BLACK, "22x31", {13}},
        {"white man crowned by a jump", {sq({6}), 0, sq({10}), 0}, WHITE, "10x 1", {13}},
        {"white man never jumps up", {sq({14}), 0, sq({10}), 0}, WHITE, "", {}},
        {"black man never jumps down", {sq({14}), 0, sq({10}), 0}, BLACK, "", {}},
        {"king captures backwards", {0, sq({18}), sq({14}), 0}, BLACK, "18x 9", {10}},
        {"side without pieces", {0, 0, sq({14}), 0}, BLACK, "", {}},
    };
    for (const Case& c : cases) {
        int n = generatecaptures(c.p, list, scores, c.colour, NOMOVE);
        EXPECT_EQ(texts(c.p, c.colour, list, n), c.texts) << c.name;
        EXPECT_EQ(std::vector<int>(scores, scores + n), c.scores) << c.name;
        EXPECT_EQ(testcapture(c.p, c.colour), n > 0) << c.name;
    }
    // The double jump's masks: the man's from and final squares, both men.
    Position p{sq({9}), 0, sq({14, 23}), 0};
    ASSERT_EQ(generatecaptures(p, list, scores, BLACK, NOMOVE), 1);
    EXPECT_TRUE(samemove(list[0], Move{sq({9, 27}), 0, sq({14, 23}), 0}));
    // A crowning capture puts the from square in the men mask and the final
    // square in the kings mask, with 3 more for the crown.
    Position w{sq({3}), 0, sq({11}), 0};
    ASSERT_EQ(generatecaptures(w, list, scores, WHITE, NOMOVE), 0);
    Position w2{sq({7}), 0, sq({11}), 0};
    ASSERT_EQ(generatecaptures(w2, list, scores, WHITE, NOMOVE), 1);
    EXPECT_TRUE(samemove(list[0], Move{sq({7}), 0, sq({11}), sq({2})}));
    EXPECT_EQ(scores[0], 13);
}

TEST(MoveGeneration, KingRingIsOneMove)
{
    // A king on 10 with men on 14, 15, 22, 23 takes all four round the ring
    // in either sense and lands on 10 again: one move, listed once.
    Position p{0, sq({10}), sq({15, 23, 22, 14}), 0};
    Move list[MAXMOVES];
    int scores[MAXMOVES];
    ASSERT_EQ(generatecaptures(p, list, scores, BLACK, NOMOVE), 1);
    EXPECT_TRUE(samemove(list[0], Move{0, 0, sq({14, 15, 22, 23}), 0}));
    EXPECT_EQ(scores[0], 40 + 2);
    char text[MOVETEXTSIZE];
    movetotext(list[0], p, BLACK, text);
    EXPECT_STREQ(text, "10x10");
}

TEST(MoveGeneration, HashAndKillerBonuses)
{
    Position p = startposition();
    Move list[MAXMOVES];
    int scores[MAXMOVES];
    int n = generatemoves(p, list, scores, BLACK, 3, sq({9, 13}));
    ASSERT_EQ(n, 7);
    EXPECT_GE(scores[3], HASHMOVEBONUS);
    EXPECT_GE(scores[6], KILLERBONUS);
    EXPECT_LT(scores[6], HASHMOVEBONUS);
    for (int i : {0, 1, 2, 4, 5})
        EXPECT_LT(scores[i], KILLERBONUS) << i;

    // A blocked side gets no moves, but the bonus still lands on its index.
    Position blocked{sq({1}), 0, sq({5, 6}), sq({10})};
    std::fill(scores, scores + MAXMOVES, 0);
    EXPECT_EQ(generatemoves(blocked, list, scores, BLACK, 5, 0), 0);
    EXPECT_EQ(scores[5], HASHMOVEBONUS);
    std::fill(scores, scores + MAXMOVES, 0);
    EXPECT_EQ(generatecaptures(p, list, scores, BLACK, 4), 0);
    EXPECT_EQ(scores[4], HASHMOVEBONUS);

    // With one move neither the killer bonus nor a positional score is given.
    Position single{sq({4}), 0, sq({30}), 0};
    ASSERT_EQ(generatemoves(single, list, scores, BLACK, NOMOVE, sq({4, 8})), 1);
    EXPECT_EQ(scores[0], 0);
}

// Hand-computed scores with a flat history share of 128.
TEST(MoveOrdering, PositionalScores)
{
    struct Case {
        const char* name;
        Position p;
        int colour;
        std::vector<std::pair<std::string, int>> scores;
    } cases[] = {
        // 27-32 crowns: +30 for the last row, -10 for a king on the border.
        {"crowning", {sq({27}), 0, sq({5}), 0}, BLACK, {{"27-32", 148}, {"27-31", 148}}},
        // Centre terms, and the capture test after each move: -50 when white
        // can then capture, +50 when only black can.
        {"centre and captures",
         {sq({10, 11, 12}), 0, sq({19}), 0},
         BLACK,
         {{"10-14", 128}, {"10-15", 80}, {"11-15", 180}, {"11-16", 176}, {"12-16", 78}}},
        {"back rank men",
         {sq({1, 3}), 0, sq({32}), 0},
         BLACK,
         {{" 1- 6", 116}, {" 1- 5", 116}, {" 3- 8", 116}, {" 3- 7", 116}}},
        {"king from the inner centre",
         {0, sq({15}), sq({32}), 0},
         BLACK,
         {{"15-18", 128}, {"15-19", 123}, {"15-10", 123}, {"15-11", 123}}},
        {"king off the border", {0, sq({12}), sq({32}), 0}, BLACK, {{"12-16", 138}, {"12- 8", 138}}},
        {"white men",
         {sq({1}), 0, sq({14, 22}), 0},
         WHITE,
         {{"14- 9", 129}, {"14-10", 131}, {"22-17", 126}, {"22-18", 130}}},
        {"white back rank and crowning",
         {sq({13}), 0, sq({31, 6}), 0},
         WHITE,
         {{"31-26", 116}, {"31-27", 116}, {" 6- 1", 148}, {" 6- 2", 148}}},
    };
    hashstores = 0;
    for (const Case& c : cases) {
        Move list[MAXMOVES];
        int scores[MAXMOVES];
        int n = generatemoves(c.p, list, scores, c.colour, NOMOVE, 0);
        ASSERT_EQ(n, static_cast<int>(c.scores.size())) << c.name;
        for (int i = 0; i < n; i++) {
            char text[MOVETEXTSIZE];
            movetotext(list[i], c.p, c.colour, text);
            auto it = std::find_if(c.scores.begin(), c.scores.end(), [&](auto& e) { return e.first == text; });
            ASSERT_NE(it, c.scores.end()) << c.name << ": " << text;
            EXPECT_EQ(scores[i], it->second) << c.name << ": " << text;
        }
    }
}

TEST(MoveOrdering, HistoryShareAppliesAfterAHundredStores)
{
    Move list[MAXMOVES];
    int scores[MAXMOVES];
    Position p = startposition();
    clearhistorycounts();
    // 9-13: from bit of 9, to bit of 13.
    historycounts[squarebit(9)][squarebit(13)] = 50;
    hashstores = 100;
    int n = generatemoves(p, list, scores, BLACK, NOMOVE, 0);
    int flat = scores[n - 1];
    hashstores = 101;
    generatemoves(p, list, scores, BLACK, NOMOVE, 0);
    EXPECT_EQ(scores[n - 1] - flat, 50 * 300 / 101);
    // Counts far beyond 2^32 / 300 still give a share of at most 300.
    historycounts[squarebit(9)][squarebit(13)] = 4000000000u;
    hashstores = 4000000000u;
    generatemoves(p, list, scores, BLACK, NOMOVE, 0);
    EXPECT_EQ(scores[n - 1] - flat, 300);
    clearhistorycounts();
}

// Crowded king positions, found by a search for the most moves: more quiet
// moves than 28, 28 captures, and 34 capture routes that make 24 distinct
// moves. The list holds every move once.
TEST(MoveGeneration, CrowdedPositionsFitTheList)
{
    struct Case {
        const char* name;
        Position p;
        int moves;
    } cases[] = {
        {"42 quiet moves", {0x0000000e, 0x0e0e0e00, 0x00000100, 0x01000000}, 42},
        {"28 captures", {0x00000000, 0x02080882, 0x0040f030, 0x10300040}, 28},
        {"34 routes, 24 captures", {0x00000000, 0x8001800b, 0x10104060, 0x20e03010}, 24},
    };
    for (const Case& c : cases) {
        Move list[MAXMOVES];
        int scores[MAXMOVES];
        int n = testcapture(c.p, BLACK) ? generatecaptures(c.p, list, scores, BLACK, NOMOVE)
                                        : generatemoves(c.p, list, scores, BLACK, NOMOVE, 0);
        EXPECT_EQ(n, c.moves) << c.name;
        EXPECT_EQ(sorted(results(c.p, list, n)), sorted(reference::successors(c.p, BLACK))) << c.name;
        ASSERT_NO_FATAL_FAILURE(checkagainstreference({c.p, BLACK})) << c.name;
    }
}
