// tolm adapter, the library engine behind the match protocol: its lookup
// reads the position itself and hands the engine the one form it reads.
#include <gtest/gtest.h>

#include <sstream>

#include "support/command.h"

// Three white men on 21, 22 and 23 against a black man on 1, black to move:
// lost for black, however the FEN writes them ("B:W21-23:B1" was read as a
// lone man on 21, a win). What is not a position is an error, not a value.
TEST(Adapter, LookupReadsThePositionOrSaysWhyNot)
{
    struct Case {
        const char* request;
        const char* reply;  // the reply starts so
    } cases[] = {
        {"lookup B:W21,22,23:B1", "value loss"},
        {"lookup B:W21-23:B1", "value loss"},
        {"lookup B:W21-23:B1.", "value loss"},
        {"lookup W:WK10:BK19", "value draw"},
        {"lookup nonsense", "error malformed position"},
        {"lookup B:W21-23", "error malformed position"},
        {"lookup B:W21,21:B1", "error square 21 is given twice"},
        {"lookup B:W21-23:B1 and more", "error malformed piece list"},
        {"lookup", "error malformed position"},
    };
    std::string input;
    for (const Case& c : cases)
        input += std::string(c.request) + "\n";
    CommandResult r = runtolm("--data " + shellword(TOLM_TESTDATA) + " adapter", input + "quit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream replies(r.out);
    std::string reply;
    for (const Case& c : cases) {
        ASSERT_TRUE(std::getline(replies, reply)) << r.out;
        EXPECT_EQ(reply.rfind(c.reply, 0), 0u) << c.request << " -> " << reply;
    }
    EXPECT_FALSE(std::getline(replies, reply)) << reply;
}
