// A reason quotes what came from outside (a name, a folder, a word of a
// file) on one short printable line, whatever it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/command.h"
#include "support/files.h"

TEST(Reasons, QuoteOutsideInputOnOneShortPrintableLine)
{
    std::string folder = scratchfolder();
    ASSERT_FALSE(folder.empty());
    std::string longname(20000, 'x');
    std::string digits(1000000, '7');
    writefile(folder + "/square.pdn", "1. 9-14 22-" + digits + " *\n");
    // A folder that is there but holds no database, named with a colour
    // change the terminal would obey.
    std::string painted = "x\x1b[31my";
    std::filesystem::create_directory(folder + "/" + painted);
    std::string library = shellword(TOLM_LIBRARY);
    const std::string cases[] = {
        "--engine " + shellword("lib\ntolm.so") + " about",
        "--engine " + shellword(longname) + " about",
        "--engine " + shellword("/tmp/" + longname) + " about",
        "--data " + shellword("/tmp/no\x1b[31mfolder\n") + " about",
        "--data " + shellword("/tmp/no\x1b[31mfolder\n") + " db info",
        "show square.pdn",
        "match " + shellword("eng\nine") + " " + library + " --range 1-1",
        "play --time " + shellword("1\n2"),
        "book show --book " + shellword("no\nbook"),
        "dbverify " + shellword("no\x01" + longname),
        "dbverify " + shellword("no\x1b[31mfolder"),
        "dbverify " + shellword(painted),
        "dbgen --pieces 2 --only " + shellword("k\x1b[31m") + " --out " + shellword(painted),
    };
    for (const std::string& args : cases) {
        CommandResult r = runtolmin(folder, args, "", "XDG_CONFIG_HOME=" + shellword(folder + "/config"));
        std::string shown = args.substr(0, 60);
        EXPECT_NE(r.status, 0) << shown;
        EXPECT_EQ(linecount(r.err), 1u) << shown << ": " << r.err.substr(0, 300);
        EXPECT_LT(r.err.size(), 600u) << shown << ": " << r.err.substr(0, 300);
        for (char c : r.err.substr(0, r.err.size() - 1))
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << shown << ": " << r.err.substr(0, 300);
    }
    std::filesystem::remove_all(folder);
}
