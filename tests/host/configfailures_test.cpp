// tolm config set when the settings file cannot take the value: a message
// and a non-zero status, never a silent success; and never a wait.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

TEST(ConfigVerb, ASettingThatCannotBeSavedIsReported)
{
    char name[] = "/tmp/tolm-configfail-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string root = name;
    std::string file = root + "/Software/Brelmark/TolmPN";
    struct Case {
        const char* name;
        void (*make)(const std::string& file);
    } cases[] = {
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& f) { fs::create_directories(f + "/inside"); }},
        {"/dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }},
        {"a file over the size limit", [](const std::string& f) { writefile(f, std::string(70000, '#') + "\n"); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(root + "/Software");
        fs::create_directories(root + "/Software/Brelmark");
        c.make(file);
        for (const char* setting : {"hashsize 16", "book 1", "dbmbytes 32"}) {
            CommandResult r = runtolm(std::string("config set ") + setting, "", "XDG_CONFIG_HOME=" + shellword(root));
            EXPECT_EQ(r.status, 1) << c.name << ", " << setting;
            EXPECT_NE(r.err.find("not saved"), std::string::npos) << c.name << ": " << r.err;
        }
    }
    // A file that takes the value: saved, status 0.
    fs::remove_all(root + "/Software");
    CommandResult ok = runtolm("config set hashsize 16", "", "XDG_CONFIG_HOME=" + shellword(root));
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(readfile(file).find("Hashsize=16"), std::string::npos);
    fs::remove_all(root);
}

// Two commands started together without a settings file: the one that
// makes the file fills in its defaults, and neither change is lost while
// both say they were saved (the maker's defaults went over the other's
// change about one time in five).
TEST(ConfigVerb, TwoCommandsStartingWithoutAFileKeepBothChanges)
{
    char name[] = "/tmp/tolm-configrace-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string root = name;
    std::string tolm = "XDG_CONFIG_HOME=" + shellword(root) + " " + shellword(TOLM_COMMAND);
    std::string script = tolm + " config set hashsize 256 >/dev/null & " + tolm + " config set book 0 >/dev/null; wait";
    for (int round = 0; round < 20; round++) {
        fs::remove_all(root + "/Software");
        ASSERT_EQ(std::system(("sh -c " + shellword(script)).c_str()), 0);
        std::string text = readfile(root + "/Software/Brelmark/TolmPN");
        EXPECT_NE(text.find("\nHashsize=256\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nUse Book=0\n"), std::string::npos) << text;
    }
    fs::remove_all(root);
}
