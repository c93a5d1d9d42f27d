// The benchmark's node count is the search's signature: the same on every
// run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/command.h"
#include "support/files.h"

namespace {

std::string benchline(const std::string& out)
{
    std::istringstream lines(out);
    std::string line, last;
    while (std::getline(lines, line))
        if (line.rfind("Bench: ", 0) == 0)
            last = line;
    return last;
}

TEST(Bench, TheNodeCountIsTheSameOnEveryRun)
{
    CommandResult first = runtolm("bench 5");
    ASSERT_EQ(first.status, 0) << first.err;
    CommandResult second = runtolm("bench 5");
    ASSERT_EQ(second.status, 0) << second.err;
    std::string line = benchline(first.out);
    ASSERT_NE(line, "") << first.out;
    EXPECT_GT(std::stoull(line.substr(7)), 0u);
    EXPECT_EQ(line, benchline(second.out));
    // One line for each of the twenty positions, a summary, the count.
    EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 22);
}

TEST(Bench, RefusesABadDepth)
{
    for (const char* args : {"bench 0", "bench 98", "bench x", "bench 5 6"}) {
        CommandResult r = runtolm(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
    }
}

// The network asked for by name and not there (or damaged) is refused:
// a bench of the other evaluation would print a signature for what was
// not asked.
TEST(Bench, RefusesANetworkItCannotUse)
{
    std::string folder = scratchfolder();
    ASSERT_FALSE(folder.empty());
    for (const char* bytes : {"", "not a network"}) {
        if (bytes[0] != '\0')
            writefile(folder + "/engines/tolm.net", bytes);
        CommandResult r = runtolmin(folder, "bench 3 --eval net");
        EXPECT_EQ(r.status, 2) << bytes;
        EXPECT_EQ(r.out, "") << bytes;
        EXPECT_EQ(r.err.rfind("tolm: no network (engines/tolm.net: ", 0), 0u) << r.err;
        EXPECT_EQ(linecount(r.err), 1u) << r.err;
    }
    CommandResult r = runtolmin(folder, "bench 3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(benchline(r.out), "") << r.out;
    std::filesystem::remove_all(folder);
}

}  // namespace
