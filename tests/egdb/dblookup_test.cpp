// The engine's lookup on a generated set: every position gives the value
// the generator settled, in either colours and with either side to move;
// positions outside the set are not covered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <string>

#include "board/captures.h"
#include "dbgen/materialclass.h"
#include "dbgen/workfile.h"
#include "egdb/database.h"
#include "egdb/dbslices.h"
#include "notation/fen.h"
#include "support/generatedset.h"
#include "support/squarelist.h"

namespace {

class Installed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(chdir(TOLM_TESTDATA), 0);
        char text[1024];
        ASSERT_EQ(dbinit(text), TOLM_TESTDB_PIECES < 4 ? 4 : TOLM_TESTDB_PIECES);
    }
    void TearDown() override { dbrelease(); }
};

TEST_F(Installed, GivesTheSettledValueOfEveryPosition)
{
    SolvedTable settled;
    loadsettled(std::string(TOLM_TESTDATA) + "/db", TOLM_TESTDB_PIECES, &settled);
    long checked = 0, wrong = 0;
    for (const MaterialClass& c : buildorder(TOLM_TESTDB_PIECES, 3))
        for (const SliceKey& k : pairslices(c)) {
            const ValueArray* values = settled.find(k);
            ASSERT_NE(values, nullptr);
            for (uint64_t i = 0; i < values->size(); i++) {
                Position p;
                if (!indexposition(static_cast<uint32_t>(i), k, &p) || testcapture(p, BLACK) || testcapture(p, WHITE))
                    continue;
                int want = values->get(i);
                // Black to move as the slice has it, and the same position
                // turned round with white to move; from the cache only as
                // well, since the whole set is preloaded.
                int got[3] = {dblookup(p, 0, 0), dblookup(reversecolours(p), 1, 0), dblookup(p, 0, 1)};
                for (int g : got)
                    if (g != want && wrong++ < 10)
                        ADD_FAILURE() << formatfen(p, BLACK) << ": " << g << ", settled " << want;
                checked++;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, TOLM_TESTDB_PIECES == 5 ? 50000000 : 3000000);
}

TEST_F(Installed, AnswersWhatTheSetDoesNotCoverAsUnknown)
{
    struct Case {
        const char* fen;
        int side, want;
    } cases[] = {
        {"B:W21,22,23:B1,2,10", 0, DB_UNKNOWN},           // six pieces
        {"W:W30:B1,2,3,4", 1, DB_UNKNOWN},                // four a side
        {"B:W:BK1", 0, DB_WIN},                           // white has nothing
        {"W:W:BK1,K2,K3,K4,K5,K6,K7,K8,K9", 1, DB_LOSS},  // however many black has
        {"B:WK1:B", 0, DB_LOSS},
    };
    for (const Case& c : cases) {
        Position p;
        int colour;
        std::string error;
        ASSERT_TRUE(parsefen(c.fen, &p, &colour, &error)) << error;
        EXPECT_EQ(dblookup(p, c.side, 0), c.want) << c.fen;
    }
}

}  // namespace
