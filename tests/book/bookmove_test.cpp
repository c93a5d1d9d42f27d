// The book move: the stored move, or a choice among the best successors the
// book also knows, by the usebook setting; the text that shows it; and the
// keys of the position left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "board/hashkeys.h"
#include "book/book.h"
#include "bookfiles.h"
#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "support/positions.h"

namespace {

// The start position, black to move: seven quiet moves. The book's entry
// for it names the last one.
constexpr int STOREDMOVE = 6, STOREDVALUE = 7, STOREDDEPTH = 9;

class BookMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        startengine();
        start = startposition();
        moves = movesof(start, BLACK);
        ASSERT_EQ(moves.size(), 7u);
    }
    void TearDown() override { usebook = 3; }

    // A successor's entry: the value from black's side, the depth stored.
    struct Successor {
        int move, value, depth;
    };

    std::vector<BookRecord> book(const std::vector<Successor>& successors)
    {
        std::vector<BookRecord> r = {recordof(start, BLACK, STOREDMOVE, STOREDVALUE, STOREDDEPTH)};
        for (const Successor& s : successors)
            r.push_back(recordof(after(start, moves[static_cast<size_t>(s.move)]), WHITE, 0, -s.value, s.depth));
        return r;
    }

    // What the text lists: the successors with entries, by value * 100 +
    // depth (the move adds one to the stored depth), equal keys in
    // generation order.
    std::string listing(std::vector<Successor> successors)
    {
        std::stable_sort(successors.begin(), successors.end(), [](const Successor& a, const Successor& b) {
            if (a.value * 100 + a.depth != b.value * 100 + b.depth)
                return a.value * 100 + a.depth > b.value * 100 + b.depth;
            return a.move < b.move;
        });
        std::string text = "book  ";
        for (const Successor& s : successors)
            text += textof(moves[static_cast<size_t>(s.move)], start, BLACK) + " v" + std::to_string(s.value) + " d" +
                    std::to_string(s.depth + 1) + "   ";
        return text;
    }

    struct Lookup {
        int result, value, depth, index;
        std::string text;
        time_t second;  // the lookup began and ended within it
    };

    // One lookup that starts and ends within the same second, so that the
    // seed it took is known.
    Lookup lookup(const Position& p, int colour)
    {
        for (;;) {
            Lookup l{0, 0, 0, 0, "", std::time(nullptr)};
            char text[TEXTSIZE] = "";
            l.result = bookmove(p, colour, &l.value, &l.depth, &l.index, text);
            l.text = text;
            if (std::time(nullptr) == l.second)
                return l;
        }
    }

    Position start;
    std::vector<Move> moves;
};

TEST_F(BookMove, TheSettingChoosesAmongTheBestSuccessors)
{
    struct Case {
        std::string name;
        int usebook;
        std::vector<Successor> successors;
        std::vector<int> candidates;  // moves in sorted order; none: the stored move
    };
    // The first generated move always has an entry, else the stored move
    // is played before any choice.
    const std::vector<Successor> twelvetwelvefive = {{1, 12, 4}, {3, 12, 4}, {5, 5, 4}, {0, -50, 4}};
    const std::vector<Successor> twelvefivetwo = {{1, 12, 4}, {3, 5, 4}, {5, 2, 4}, {0, -50, 4}};
    std::vector<Case> cases = {
        {"usebook 2, values 12 12 5: the two equal best", 2, twelvetwelvefive, {1, 3}},
        {"usebook 1, values 12 12 5: all within 10 of the best", 1, twelvetwelvefive, {1, 3, 5}},
        {"usebook 3, values 12 12 5: the stored move", 3, twelvetwelvefive, {}},
        {"usebook 1, values 12 5 2: 2 is not above 12 - 10", 1, twelvefivetwo, {1, 3}},
        {"usebook 2, values 12 5 2: only the best", 2, twelvefivetwo, {1}},
        {"usebook 3, values 12 5 2: the stored move", 3, twelvefivetwo, {}},
        {"usebook 4 counts as 3", 4, twelvefivetwo, {}},
        {"a negative usebook keeps the stored move", -1, twelvefivetwo, {}},
        {"usebook 1, the others below -30: the best, not the stored move",
         1,
         {{2, -35, 4}, {0, -36, 4}, {4, -40, 4}},
         {2}},
        {"usebook 1 with one successor known: the stored move", 1, {{0, 40, 4}}, {}},
        {"the key is value * 100 + depth: 11 at depth 150 sorts before 12 at depth 1",
         2,
         {{0, 12, 0}, {1, 11, 149}, {2, 12, 0}},
         {1}},
        {"the stored move's own successor may be a candidate", 1, {{0, 3, 4}, {6, 3, 4}, {1, -20, 4}}, {0, 6}},
    };
    // Series over the number of candidates: the pick is the candidate at
    // the same random number modulo their count, so a count one too many or
    // too few shows for nearly every seed in one of them.
    for (int n = 1; n <= 6; n++) {
        // usebook 2: n equal best values, the others one below.
        Case equal{"usebook 2, " + std::to_string(n) + " equal best", 2, {{0, -50, 4}}, {}};
        for (int m = 1; m <= 6; m++)
            equal.successors.push_back({m, m <= n ? 12 : 11, 4});
        for (int m = 1; m <= n; m++)
            equal.candidates.push_back(m);
        cases.push_back(equal);
        if (n > 5)
            continue;
        // usebook 1: n values within 10 of the best, then one exactly 10
        // below.
        Case broad{"usebook 1, " + std::to_string(n) + " within 10, one at 10 below", 1, {{0, -50, 4}}, {}};
        for (int m = 1; m <= n; m++) {
            broad.successors.push_back({m, 13 - m, 4});
            broad.candidates.push_back(m);
        }
        broad.successors.push_back({n + 1, 2, 4});
        cases.push_back(broad);
        Case floor{"usebook 1, " + std::to_string(n) + " within 10 but below -30", 1, {{0, -50, 4}}, {1}};
        for (int m = 1; m <= n; m++)
            floor.successors.push_back({m, -30 - m, 4});
        cases.push_back(floor);
        if (n > 4)
            continue;
        // The sort key lets depth reorder values: the candidates run to the
        // last sorted position that qualifies, past n that do not.
        Case pastequal{
            "usebook 2, to the last equal value past " + std::to_string(n), 2, {{0, -50, 4}, {1, 12, 199}}, {1}};
        for (int m = 2; m <= n + 1; m++) {
            pastequal.successors.push_back({m, 13, 90 - m});
            pastequal.candidates.push_back(m);
        }
        pastequal.successors.push_back({n + 2, 12, 99});
        pastequal.candidates.push_back(n + 2);
        cases.push_back(pastequal);
        Case pastbroad{"usebook 1, to the last within 10 past " + std::to_string(n), 1, {{0, -50, 4}, {1, 12, 0}}, {1}};
        for (int m = 2; m <= n + 1; m++) {
            pastbroad.successors.push_back({m, 1, 1000 - m});
            pastbroad.candidates.push_back(m);
        }
        pastbroad.successors.push_back({n + 2, 5, 0});
        pastbroad.candidates.push_back(n + 2);
        cases.push_back(pastbroad);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installbook(layout(book(c.successors)));
        usebook = c.usebook;
        computehashkeys(start);
        uint32_t key = hashkey, lock = hashlock;
        computehashkeys(after(start, moves[0]));
        Lookup l = lookup(start, BLACK);
        EXPECT_EQ(hashkey, key) << "the keys of the position are left behind";
        EXPECT_EQ(hashlock, lock);
        EXPECT_EQ(l.result, 1);
        EXPECT_EQ(l.text, listing(c.successors));
        if (c.candidates.empty()) {
            EXPECT_EQ(l.index, STOREDMOVE);
            EXPECT_EQ(l.value, STOREDVALUE);
            EXPECT_EQ(l.depth, STOREDDEPTH);
        } else {
            std::srand(static_cast<unsigned>(l.second));
            int chosen = c.candidates[static_cast<size_t>(std::rand()) % c.candidates.size()];
            const Successor& s = *std::find_if(c.successors.begin(), c.successors.end(),
                                               [&](const Successor& x) { return x.move == chosen; });
            EXPECT_EQ(l.index, chosen);
            EXPECT_EQ(l.value, s.value);
            EXPECT_EQ(l.depth, s.depth + 1);
        }
    }
}

TEST_F(BookMove, TwoLookupsInOneSecondChooseTheSameMove)
{
    installbook(layout(book({{0, 9, 4}, {1, 9, 4}, {2, 9, 4}, {3, 9, 4}, {4, 9, 4}, {5, 9, 4}, {6, 9, 4}})));
    usebook = 2;
    for (;;) {
        Lookup first = lookup(start, BLACK);
        Lookup second = lookup(start, BLACK);
        if (first.second != second.second)
            continue;
        EXPECT_EQ(first.index, second.index);
        EXPECT_EQ(first.value, 9);
        EXPECT_EQ(second.value, 9);
        break;
    }
}

TEST_F(BookMove, WithoutAnEntryForTheFirstMovesSuccessorTheStoredMoveIsPlayed)
{
    // Better successors elsewhere do not matter, whatever the setting.
    for (int setting : {1, 2, 3}) {
        SCOPED_TRACE(setting);
        installbook(layout(book({{1, 80, 4}, {2, 60, 4}, {4, 60, 4}})));
        usebook = setting;
        Lookup l = lookup(start, BLACK);
        EXPECT_EQ(l.result, 1);
        EXPECT_EQ(l.index, STOREDMOVE);
        EXPECT_EQ(l.value, STOREDVALUE);
        EXPECT_EQ(l.depth, STOREDDEPTH);
        EXPECT_EQ(l.text, "book move: " + textof(moves[STOREDMOVE], start, BLACK) + " v 7 d 9");
    }
}

// The position's own entry is the first in its window; a successor's is the
// last, also when the window passes the end of the table.
TEST_F(BookMove, TheFirstEntryOfThePositionAndTheLastOfASuccessorCount)
{
    BookRecord root = recordof(start, BLACK, STOREDMOVE, STOREDVALUE, STOREDDEPTH);
    BookRecord shadow = recordof(start, BLACK, 2, -99, 1);
    Position child = after(start, moves[0]);
    BookRecord early = recordof(child, WHITE, 0, -20, 3);
    BookRecord late = recordof(child, WHITE, 0, -30, 6);
    BookRecord other = recordof(after(start, moves[1]), WHITE, 0, 10, 2);
    // A table whose end the successor's window passes: the early record
    // before the end, the late one after it.
    uint32_t wrapping = 200;
    while (early.key % wrapping + 40 < wrapping || early.key % wrapping + 3 > wrapping)
        wrapping++;
    for (int slots : {300, 1000, static_cast<int>(wrapping)}) {
        SCOPED_TRACE(slots);
        std::vector<int> where;
        installbook(rawbook(slots, {{root, 1}, {shadow, 30}, {early, 2}, {late, 63}, {other, 5}}, &where));
        ASSERT_EQ(where[3],
                  static_cast<int>((early.key % static_cast<uint32_t>(slots) + 63) % static_cast<uint32_t>(slots)))
            << "the late record is in the window's last slot";
        usebook = 3;
        Lookup l = lookup(start, BLACK);
        EXPECT_EQ(l.result, 1);
        EXPECT_EQ(l.index, STOREDMOVE);
        EXPECT_EQ(l.value, STOREDVALUE);
        EXPECT_EQ(l.text, "book  " + textof(moves[0], start, BLACK) + " v30 d7   " + textof(moves[1], start, BLACK) +
                              " v-10 d3   ");
    }
    // Past the window the later record is not seen.
    installbook(rawbook(300, {{root, 0}, {early, 2}, {late, 64}, {other, 5}}));
    Lookup l = lookup(start, BLACK);
    EXPECT_EQ(l.text, "book  " + textof(moves[0], start, BLACK) + " v20 d4   " + textof(moves[1], start, BLACK) +
                          " v-10 d3   ");
}

TEST_F(BookMove, APositionTheBookLacksIsNotFound)
{
    installbook(layout(book({{0, 5, 4}})));
    Position child = after(start, moves[0]);
    Position grandchild = after(child, movesof(child, WHITE)[0]);
    int value = 0, depth = 0, index = 0;
    char text[TEXTSIZE] = "untouched";
    computehashkeys(start);
    EXPECT_EQ(bookmove(grandchild, BLACK, &value, &depth, &index, text), 0);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(index, 0);
    // The driver's not-found line names these keys.
    uint32_t key = hashkey, lock = hashlock;
    computehashkeys(grandchild);
    EXPECT_EQ(key, hashkey);
    EXPECT_EQ(lock, hashlock);
}

}  // namespace
