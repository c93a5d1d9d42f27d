// The generator's values against the brute-force solver, position by
// position: the values it settles (captures included) and the values a
// reader finds in the files it writes.
#include <gtest/gtest.h>

#include <bit>

#include "board/captures.h"
#include "notation/fen.h"
#include "storedset.h"
#include "support/bruteforce.h"
#include "support/generatedset.h"

namespace {

TEST(Generator, AgreesWithTheBruteForceSolverOnEveryPosition)
{
    const int pieces = CHECKEDPIECES;
    bruteforce::Table truth = bruteforce::solve(pieces, 3);
    const std::string& folder = generatedset(pieces);
    SolvedTable settled;
    loadsettled(folder, pieces, &settled);
    StoredSet stored;
    readstoredset(folder, pieces, &stored);

    long compared = 0, lookedup = 0, wrong = 0;
    bruteforce::forall(truth, [&](const Position& p, int colour, int value) {
        if ((p.bm | p.bk) == 0 || (p.wm | p.wk) == 0)
            return;
        int got = colour == BLACK ? settled.blacktomove(p) : settled.whitetomove(p);
        compared++;
        if (got != value && wrong++ < 10)
            ADD_FAILURE() << formatfen(p, colour) << ": settled " << got << ", solver " << value;
        if (testcapture(p, BLACK) || testcapture(p, WHITE))
            return;
        lookedup++;
        int file = storedvalue(stored, p, colour);
        if (file != value && wrong++ < 10)
            ADD_FAILURE() << formatfen(p, colour) << ": stored " << file << ", solver " << value;
    });
    EXPECT_EQ(wrong, 0);
    // Every position of the set with a piece a side, both sides to move.
    EXPECT_GT(compared, pieces == 4 ? 12000000 : 390000);
    EXPECT_GT(lookedup, compared / 4);
}

}  // namespace
