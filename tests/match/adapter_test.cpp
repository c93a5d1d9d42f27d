// tolm adapter, the library engine behind the match protocol: its lookup
// reads the position itself and hands the engine the one form it reads.
#include <gtest/gtest.h>

#include <sstream>

#include "support/command.h"

namespace {

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

}  // namespace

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
    std::vector<std::string> replies = lines(r.out);
    ASSERT_EQ(replies.size(), std::size(cases)) << r.out;
    for (size_t i = 0; i < replies.size(); i++)
        EXPECT_EQ(replies[i].rfind(cases[i].reply, 0), 0u) << cases[i].request << " -> " << replies[i];
}
