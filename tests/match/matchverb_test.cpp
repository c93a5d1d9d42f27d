// tolm match as a user runs it: finding the engines, refusing what cannot
// be played, and keeping what it can when a file cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

class MatchVerb : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override
    {
        folder = scratchfolder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { fs::remove_all(folder); }

    // A short match of two engines in the test's folder.
    CommandResult match(const std::string& a, const std::string& b, const std::string& more = "")
    {
        return runtolmin(folder, "match " + shellword(a) + " " + shellword(b) +
                                     " --range 1-1 --time 0.01 --quiet " + more);
    }
};

const std::string MOCK = TOLM_MOCKENGINE;

}  // namespace

// A program named without a folder is found on PATH, as "python3 engine.py"
// would be; its arguments that name files here still reach it, though it
// runs in a folder of its own.
TEST_F(MatchVerb, AProgramIsFoundOnPathWithItsFiles)
{
    writefile(folder + "/engine.sh", "exec " + shellword(MOCK) + " first\n");
    CommandResult r = match("sh engine.sh", MOCK + " first");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 games"), std::string::npos) << r.out;
    CommandResult none = match("no-such-engine-anywhere", MOCK + " first");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no engine no-such-engine-anywhere"), std::string::npos) << none.err;
}

// A file that is no library: status 2, and the loader's own reason.
TEST_F(MatchVerb, ALibraryThatCannotBeLoadedSaysWhy)
{
    writefile(folder + "/broken.so", "not a library\n");
    CommandResult r = match("broken.so", MOCK + " first");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("engine A"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot load"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("too short"), std::string::npos) << r.err;
    EXPECT_EQ(linecount(r.err), 1u) << r.err;
}
