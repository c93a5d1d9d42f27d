// Runaway men: the score, the counts and the breakthrough flags against
// values worked out by hand.
#include <gtest/gtest.h>

#include "evalcase.h"
#include "support/squarelist.h"
#include "termcases.h"

namespace {

TEST(Runaways, HandWorkedCases)
{
    for (const RunawayCase& c : runawaycases()) {
        Evaluated e = evaluate(c.position, c.colour);
        EXPECT_EQ(e.state.runawayscore, c.score) << c.name;
        EXPECT_EQ(e.state.blackrunaways, c.black) << c.name;
        EXPECT_EQ(e.state.whiterunaways, c.white) << c.name;
        EXPECT_EQ(e.terms.value[TERM_RUNAWAYS], c.score + c.direct) << c.name;
        EXPECT_EQ(e.state.blackbreakthrough, c.blackflag) << c.name;
        EXPECT_EQ(e.state.whitebreakthrough, c.whiteflag) << c.name;
    }
}

// With its share of the tempo term a counted man is worth a fixed amount,
// whatever the number of men: 24 one row before crowning, 20 two rows
// before, 12 three rows before.
TEST(Runaways, ValueWithTempoShareIsFixed)
{
    struct Lone {
        int square, row, total;
    };
    for (Lone l : {Lone{28, 6, 24}, Lone{24, 5, 20}, Lone{17, 4, 12}}) {
        // A lone man (P 2), and the same man in a crowd of 19 men (P -2)
        // whose white men are all held.
        const Position boards[] = {
            {sq({l.square}), 0, 0, sq({1, 5})},
            {sq({l.square, 1, 2, 3, 4, 5, 6, 7, 8}), 0, sq({9, 10, 11, 12, 13, 14, 15, 16, 19, 20}), 0},
        };
        for (const Position& p : boards) {
            Evaluated e = evaluate(p, BLACK);
            EXPECT_EQ(e.state.runawayscore + e.state.P * l.row, l.total) << l.square;
        }
    }
}

}  // namespace
