// The host and the book of its data folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "support/command.h"
#include "support/files.h"

// Runs the move verb first on the repository's data folder, where the output must mention the book
// and stderr stay empty, then on a scratch folder whose book.bin is rewritten for each case. A
// damaged book must not fail the command: the status stays 0 and stderr gives the reason.
TEST(BookVerbs, TheDataFoldersBookIsPlayedAndABrokenOneIsReported)
{
    // The repository is a data folder: its book knows the start.
    CommandResult r = runtolm("--data " + shellword(TOLM_SOURCE_DIR) + " move B:W21-32:B1-12 --time 0.05");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("book"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");

    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char name[] = "/tmp/tolm-badbook-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    // 99 passes as a count and fails on the records behind it.
    struct Case {
        const char* bytes;
        const char* reason;
    } cases[] = {
        {"no count here", "holds no record count"},
        {"0", "holds no record count"},
        {"-5", "holds no record count"},
        {"99 too short", "fewer than its 99 records"},
    };
    for (const Case& c : cases) {
        writefile(std::string(name) + "/engines/book.bin", c.bytes);
        CommandResult bad = runtolm("--data " + shellword(name) + " move B:W21-32:B1-12 --time 0.05");
        EXPECT_EQ(bad.status, 0) << c.bytes;
        EXPECT_NE(bad.err.find("tolm: no book"), std::string::npos) << c.bytes << ": " << bad.err;
        EXPECT_NE(bad.err.find(c.reason), std::string::npos) << c.bytes << ": " << bad.err;
        EXPECT_NE(bad.out.find("depth "), std::string::npos) << bad.out;  // it searched instead
    }
    std::filesystem::remove_all(name);
}
