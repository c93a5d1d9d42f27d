// The principal variation: the stored best moves followed from a position,
// the entries it follows marked, eight moves shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/legalmoves.h"
#include "board/movetext.h"
#include "search/principalvariation.h"
#include "searchstate.h"
#include "support/positions.h"
#include "support/squarelist.h"

namespace {

// Counts marked entries, not visits: an entry passed twice still adds one. The loop runs two slots
// past hashentries so that entries spilled beyond it are included.
int marks()
{
    int n = 0;
    for (int i = 0; i < hashentries + 2; i++)
        n += infopvmark(hashtable[i].info);
    return n;
}

// Stores p with colour to move and best move index.
void storeentry(const Position& p, int colour, int index)
{
    Move moves[MAXMOVES];
    int count = legalmoves(p, colour, moves);
    // hashstore files the entry under the global keys, so they must be set for p first. They stay
    // at p afterwards, which is why callers compute them again before getpv.
    computehashkeys(p);
    // Value 0 inside the window -1 to 1 makes the entry exact. Without a legal move an empty one
    // is stored.
    hashstore(p, 0, -1, 1, 8, count ? moves[index] : Move{0, 0, 0, 0}, colour, index);
}

TEST(PrincipalVariation, AnEmptyTableGivesNoMoves)
{
    Position p = startposition();
    freshsearch(p);
    char text[TEXTSIZE];
    getpv(p, text, BLACK);
    EXPECT_STREQ(text, "pv ");
    EXPECT_EQ(marks(), 0);
    EXPECT_TRUE(describes(p));
}

TEST(PrincipalVariation, FollowsTwelveEntriesAndShowsEight)
{
    Position start = startposition();
    freshsearch(start);
    Position p = start;
    int colour = BLACK;
    std::string expected = "pv ";
    for (int step = 0; step < 12; step++) {
        Move moves[MAXMOVES];
        int count = legalmoves(p, colour, moves);
        ASSERT_GT(count, 0);
        // Stepping by five varies the choice, so a walk that merely took the first move each time
        // would not match.
        int index = (step * 5) % count;
        storeentry(p, colour, index);
        if (step < 8) {
            char move[MOVETEXTSIZE];
            // The text is made before domove because it needs the position the move starts from.
            movetotext(moves[index], p, colour, move);
            expected += std::string(move) + " ";
        }
        domove(p, moves[index]);
        // The XOR swaps the sides as long as the two colour constants differ by exactly these
        // bits, as 1 and 2 do.
        colour ^= 3;
    }
    computehashkeys(start);
    setpiececounts(start);
    char text[TEXTSIZE];
    getpv(start, text, BLACK);
    EXPECT_EQ(std::string(text), expected);
    // All twelve entries are marked although the text stops after eight moves.
    EXPECT_EQ(marks(), 12);
    EXPECT_TRUE(describes(start));
}

TEST(PrincipalVariation, OnlyTheSideToMovesEntryIsFollowed)
{
    Position p = startposition();
    freshsearch(p);
    storeentry(p, WHITE, 0);  // the home slot: the right position, the wrong side
    char text[TEXTSIZE];
    computehashkeys(p);
    getpv(p, text, BLACK);
    EXPECT_STREQ(text, "pv ");
    // The next slot holds black's entry: that one is followed.
    computehashkeys(p);
    uint32_t s = homeslot();
    // Written directly so that it sits beside white's entry for the same lock: best move 2, black
    // to move, unmarked. The walk must pass over the home slot without marking it.
    hashtable[s + 1] = {hashlock, packinfo(2, 0, 1, 0, 8, EXACT)};
    getpv(p, text, BLACK);
    Move moves[MAXMOVES];
    legalmoves(p, BLACK, moves);
    char move[MOVETEXTSIZE];
    movetotext(moves[2], p, BLACK, move);
    EXPECT_EQ(std::string(text), std::string("pv ") + move + " ");
    EXPECT_EQ(infopvmark(hashtable[s].info), 0);
    EXPECT_EQ(infopvmark(hashtable[s + 1].info), 1);
}

TEST(PrincipalVariation, EndsAtAGameOverOrAnIndexBeyondTheMoves)
{
    // After 9x18 white has nothing left to move with.
    Position p{sq({9}), 0, sq({14}), 0};
    freshsearch(p);
    storeentry(p, BLACK, 0);
    Position after{sq({18}), 0, 0, 0};
    computehashkeys(after);
    // White to move with index 0, though white has no pieces. The entry is reached and marked,
    // which makes two marks, but adds no move to the text.
    hashtable[homeslot()] = {hashlock, packinfo(0, 0, 0, 0, 8, EXACT)};
    char text[TEXTSIZE];
    getpv(p, text, BLACK);
    EXPECT_STREQ(text, "pv  9x18 ");
    EXPECT_EQ(marks(), 2);
    EXPECT_TRUE(describes(p));

    Position start = startposition();
    freshsearch(start);
    computehashkeys(start);
    // Index 7 is one past the last move. The entry is still marked, so marking does not depend on
    // the index being usable.
    hashtable[homeslot()] = {hashlock, packinfo(7, 0, 1, 0, 8, EXACT)};  // seven moves: 0..6
    getpv(start, text, BLACK);
    EXPECT_STREQ(text, "pv ");
    EXPECT_EQ(marks(), 1);
}

TEST(PrincipalVariation, ACycleOfStoredMovesIsFollowedToTheLimit)
{
    // Two kings shuffle: 1-6 for black, 32-27 for white, and back.
    Position a{0, sq({1}), 0, sq({32})};
    Position b{0, sq({6}), 0, sq({32})};
    Position c{0, sq({6}), 0, sq({27})};
    Position d{0, sq({1}), 0, sq({27})};
    freshsearch(a);
    // Finds the index by the resulting position, so the test does not depend on the order in which
    // moves are generated.
    auto indexof = [](const Position& from, int colour, const Position& to) {
        Move moves[MAXMOVES];
        int count = legalmoves(from, colour, moves);
        for (int i = 0; i < count; i++) {
            Position q = from;
            domove(q, moves[i]);
            if (sameposition(q, to))
                return i;
        }
        return -1;
    };
    storeentry(a, BLACK, indexof(a, BLACK, b));
    storeentry(b, WHITE, indexof(b, WHITE, c));
    storeentry(c, BLACK, indexof(c, BLACK, d));
    // This entry leads back to the first position and closes the ring. No stored move ends the
    // line, so getpv has to stop by itself.
    storeentry(d, WHITE, indexof(d, WHITE, a));
    computehashkeys(a);
    setpiececounts(a);
    char text[TEXTSIZE];
    getpv(a, text, BLACK);
    EXPECT_STREQ(text, "pv  1- 6 32-27  6- 1 27-32  1- 6 32-27  6- 1 27-32 ");
    // The eight moves shown go twice round the ring, yet only its four entries can carry a mark.
    EXPECT_EQ(marks(), 4);
    EXPECT_TRUE(describes(a));
}

}  // namespace
