// The settings store on Linux: where the file lives, what reads back, what
// a garbled file gives, and that a write that fails leaves the old file
// whole.
#include "platform/settingsstore.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const KEY = "Software\\Brelmark\\TolmPN";

// Points the store at a fresh folder and puts the environment back after.
class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            saved.push_back({name, v != nullptr, v ? v : ""});
        }
        char dir[] = "/tmp/tolmstoreXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        setenv("XDG_CONFIG_HOME", dir, 1);
        file = folder + "/Software/Brelmark/TolmPN";
    }
    void TearDown() override
    {
        closesettingskey();
        for (const Saved& s : saved) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }

    // Opens the key, reads name, closes it.
    int readback(const char* name, int* value)
    {
        int created = -1;
        if (!opensettingskey(KEY, &created))
            return -1;
        int ok = readsettingvalue(name, value);
        closesettingskey();
        return ok;
    }

    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved;
    std::string folder, file;
};

TEST_F(Store, PathIsBuiltFromTheKeyUnderTheConfigurationFolder)
{
    char path[PATH_MAX];
    ASSERT_EQ(settingsfilepath(KEY, path, sizeof path), 1);
    EXPECT_EQ(std::string(path), file);

    // Without an absolute XDG_CONFIG_HOME the folder is ~/.config.
    setenv("HOME", folder.c_str(), 1);
    for (const char* config : {"", "relative/folder"}) {
        setenv("XDG_CONFIG_HOME", config, 1);
        ASSERT_EQ(settingsfilepath(KEY, path, sizeof path), 1) << config;
        EXPECT_EQ(std::string(path), folder + "/.config/Software/Brelmark/TolmPN") << config;
    }
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(settingsfilepath(KEY, path, sizeof path), 1);
    EXPECT_EQ(std::string(path), folder + "/.config/Software/Brelmark/TolmPN");

    // Nowhere to keep settings, or a buffer too small: no path, and no
    // byte written past the buffer.
    unsetenv("HOME");
    EXPECT_EQ(settingsfilepath(KEY, path, sizeof path), 0);
    int created;
    EXPECT_EQ(opensettingskey(KEY, &created), 0);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    char small[8] = "1234567";
    EXPECT_EQ(settingsfilepath(KEY, small, sizeof small), 0);
    EXPECT_STREQ(small, "1234567");
}

TEST_F(Store, CreatesTheKeyOnceAndReadsBackWhatItWrote)
{
    int created = -1;
    ASSERT_EQ(opensettingskey(KEY, &created), 1);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    const int values[] = {0, 1, -1, 8, 2047, INT_MAX, INT_MIN};
    for (int v : values)
        ASSERT_EQ(writesettingvalue("Hashsize", v), 1);
    ASSERT_EQ(writesettingvalue("Use Book", 3), 1);
    ASSERT_EQ(writesettingtext("Version", "Palvenorth 1.04k"), 1);
    closesettingskey();

    ASSERT_EQ(opensettingskey(KEY, &created), 1);
    EXPECT_EQ(created, 0);
    int v = 12345;
    EXPECT_EQ(readsettingvalue("Hashsize", &v), 1);
    EXPECT_EQ(v, INT_MIN);  // the last write stands
    EXPECT_EQ(readsettingvalue("Use Book", &v), 1);
    EXPECT_EQ(v, 3);
    v = 12345;
    EXPECT_EQ(readsettingvalue("DBcachesize", &v), 0);  // never written
    EXPECT_EQ(readsettingvalue("Version", &v), 0);      // a text, not a number
    EXPECT_EQ(readsettingvalue("use book", &v), 0);     // names are exact
    EXPECT_EQ(v, 12345);
    closesettingskey();

    std::string text = readfile(file);
    EXPECT_NE(text.find("\nHashsize=-2147483648\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nUse Book=3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nVersion=Palvenorth 1.04k\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Hashsize"), text.rfind("Hashsize")) << "one line per value: " << text;

    // Only the file itself is left in the folder: no temporary files.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/Software/Brelmark")) {
        EXPECT_EQ(entry.path().filename(), "TolmPN");
        entries++;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(Store, NothingIsWrittenOrReadWithoutAnOpenKey)
{
    int v = 7;
    EXPECT_EQ(readsettingvalue("Hashsize", &v), 0);
    EXPECT_EQ(writesettingvalue("Hashsize", 1), 0);
    EXPECT_EQ(writesettingtext("Version", "x"), 0);
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(Store, GarbledValuesLeaveTheSettingAsItIs)
{
    struct Case {
        std::string file;
        int read;  // 1 and the value, or 0 and the value untouched
        int value;
    };
    const Case cases[] = {
        {"Hashsize=16\n", 1, 16},
        {" Hashsize = 16 \r\n", 1, 16},  // hand-edited, DOS line ends
        {"Hashsize=+16", 1, 16},         // no line end at the end of the file
        {"Hashsize=-16\n", 1, -16},
        {"# Hashsize=16\n", 0, 99},
        {"Hashsize\n", 0, 99},
        {"Hashsize=\n", 0, 99},
        {"Hashsize=abc\n", 0, 99},
        {"Hashsize=16abc\n", 0, 99},
        {"Hashsize=16 17\n", 0, 99},
        {"Hashsize=0x10\n", 0, 99},
        {"Hashsize=2147483648\n", 0, 99},
        {"Hashsize=-2147483649\n", 0, 99},
        {"Hashsize=99999999999999999999999\n", 0, 99},
        {std::string("Hashsize=16\0 garbage\n", 21), 0, 99},
        {std::string("\x01\xff\0\n=\n==\n\n", 10), 0, 99},
        {"Hashsize=abc\nHashsize=16\n", 0, 99},  // the first line of a name is its value
        {"Hashsize=16\nHashsize=abc\n", 1, 16},
        {"Hashsize=" + std::string(100000, '1') + "\n", -1, 99},  // no file that size is ours to read
    };
    for (const Case& c : cases) {
        writefile(file, c.file);
        int v = 99;
        EXPECT_EQ(readback("Hashsize", &v), c.read) << c.file;
        EXPECT_EQ(v, c.value) << c.file;
    }
}

TEST_F(Store, WritesKeepTheLinesItDoesNotKnow)
{
    writefile(file, "# my notes\nHashsize=abc\nOther value=x y z\nnot a setting\nHashsize=32\n");
    int created = -1;
    ASSERT_EQ(opensettingskey(KEY, &created), 1);
    EXPECT_EQ(created, 0);
    ASSERT_EQ(writesettingvalue("Hashsize", 16), 1);
    ASSERT_EQ(writesettingvalue("DBcachesize", 64), 1);
    closesettingskey();
    EXPECT_EQ(readfile(file), "# my notes\nHashsize=16\nOther value=x y z\nnot a setting\nDBcachesize=64\n");
}

TEST_F(Store, RefusesTextsThatWouldNotReadBack)
{
    int created;
    ASSERT_EQ(opensettingskey(KEY, &created), 1);
    std::string before = readfile(file);
    EXPECT_EQ(writesettingtext("Version", "two\nlines"), 0);
    EXPECT_EQ(writesettingtext("Version", "carriage\rreturn"), 0);
    EXPECT_EQ(writesettingtext("Version", " padded "), 0);
    EXPECT_EQ(writesettingtext("Name=with=equals", "x"), 0);
    EXPECT_EQ(writesettingtext("", "x"), 0);
    EXPECT_EQ(writesettingtext("#comment", "x"), 0);
    EXPECT_EQ(readfile(file), before);
}

TEST_F(Store, AFileThatCannotBeReadIsNeitherReadNorReplaced)
{
    // The key's path is a folder.
    std::filesystem::create_directories(file + "/inside");
    int created = -1, v = 5;
    EXPECT_EQ(opensettingskey(KEY, &created), 0);
    EXPECT_EQ(readsettingvalue("Hashsize", &v), 0);
    EXPECT_EQ(writesettingvalue("Hashsize", 1), 0);
    EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
    EXPECT_EQ(v, 5);

    // A FIFO or a device in its place: refused at once, never waited on
    // or read without end, and left where it is.
    std::filesystem::remove_all(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(opensettingskey(KEY, &created), 0);
    EXPECT_EQ(readsettingvalue("Hashsize", &v), 0);
    EXPECT_EQ(writesettingvalue("Hashsize", 1), 0);
    EXPECT_EQ(std::filesystem::status(file).type(), std::filesystem::file_type::fifo);
    std::filesystem::remove(file);
    std::filesystem::create_symlink("/dev/zero", file);
    EXPECT_EQ(opensettingskey(KEY, &created), 0);
    EXPECT_EQ(v, 5);
    std::filesystem::remove(file);

    // The configuration folder is a file: the key cannot be created.
    std::filesystem::remove_all(folder + "/Software");
    writefile(folder + "/plainfile", "x");
    setenv("XDG_CONFIG_HOME", (folder + "/plainfile").c_str(), 1);
    EXPECT_EQ(opensettingskey(KEY, &created), 0);
    EXPECT_EQ(readfile(folder + "/plainfile"), "x");
}

// Writes that cannot complete: the old file stays as it was, byte for byte,
// and no temporary file is left behind.
TEST_F(Store, AFailedWriteLeavesTheOldFileWhole)
{
    const std::string old = "Hashsize=8\nDBcachesize=64\nUse Book=3\nVersion=Palvenorth 1.04k\n";
    writefile(file, old);
    int created;
    ASSERT_EQ(opensettingskey(KEY, &created), 1);

    // A file size limit below the new file's size: the write fails part way.
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limit = before;
    limit.rlim_cur = 20;
    auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    int written = writesettingvalue("Hashsize", 16);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldhandler);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(readfile(file), old);

    // What failed is not written later along with another value.
    ASSERT_EQ(writesettingvalue("Use Book", 1), 1);
    closesettingskey();
    EXPECT_EQ(readfile(file), "Hashsize=8\nDBcachesize=64\nUse Book=1\nVersion=Palvenorth 1.04k\n");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/Software/Brelmark")) {
        EXPECT_EQ(entry.path().filename(), "TolmPN");
        entries++;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(Store, AnUnwritableFolderLeavesTheOldFileWhole)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root; the file size limit test covers the failure";
    const std::string old = "Hashsize=8\n";
    writefile(file, old);
    std::filesystem::permissions(folder + "/Software/Brelmark",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    int created, v = 0;
    ASSERT_EQ(opensettingskey(KEY, &created), 1);
    EXPECT_EQ(writesettingvalue("Hashsize", 16), 0);
    EXPECT_EQ(readsettingvalue("Hashsize", &v), 1);
    EXPECT_EQ(v, 8);
    closesettingskey();
    std::filesystem::permissions(folder + "/Software/Brelmark", std::filesystem::perms::owner_all);
    EXPECT_EQ(readfile(file), old);
}

}  // namespace

namespace {

// Writes name = 0..count-1 through the store, each in a key of its own
// opening, with the engine's Version write in between as every load does.
void writemany(const char* name, int count)
{
    for (int i = 0; i < count; i++) {
        int created;
        if (opensettingskey(KEY, &created)) {
            writesettingtext("Version", "Palvenorth 1.04k");
            writesettingvalue(name, i);
        }
        closesettingskey();
    }
}

}  // namespace

// Two processes changing different settings at the same time: each takes
// the lock, reads the file afresh and changes only its own line, so the
// last value of each is there at the end.
TEST_F(Store, TwoProcessesChangingSettingsLoseNothing)
{
    constexpr int COUNT = 150;
    for (int round = 0; round < 3; round++) {
        std::filesystem::remove_all(folder + "/Software");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writemany("Beta", COUNT);
            _exit(0);
        }
        writemany("Alpha", COUNT);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        int created, alpha = -1, beta = -1;
        ASSERT_EQ(opensettingskey(KEY, &created), 1);
        EXPECT_EQ(readsettingvalue("Alpha", &alpha), 1);
        EXPECT_EQ(readsettingvalue("Beta", &beta), 1);
        closesettingskey();
        EXPECT_EQ(alpha, COUNT - 1) << "round " << round;
        EXPECT_EQ(beta, COUNT - 1) << "round " << round;
        std::string text = readfile(file);
        EXPECT_EQ(text.find("Alpha"), text.rfind("Alpha")) << text;
    }
}

// A writer killed halfway leaves one temporary file at most, which the
// next writer replaces; a file the reader takes is never written past the
// size it reads.
TEST_F(Store, NoTemporaryFilesPileUpAndNoWriteMakesAFileUnreadable)
{
    writefile(file, "Hashsize=8\n");
    writefile(file + ".new", "left by a writer that was killed");
    int created, v = 0;
    ASSERT_EQ(opensettingskey(KEY, &created), 1);
    ASSERT_EQ(writesettingvalue("Hashsize", 16), 1);
    closesettingskey();
    EXPECT_FALSE(std::filesystem::exists(file + ".new"));

    // A file of exactly the largest size the reader takes.
    std::string filler = "# " + std::string(65536 - 2 - 1 - 11, 'x') + "\n";
    writefile(file, filler + "Hashsize=8\n");
    ASSERT_EQ(std::filesystem::file_size(file), 65536u);
    ASSERT_EQ(opensettingskey(KEY, &created), 1);
    EXPECT_EQ(writesettingtext("Version", "Palvenorth 1.04k"), 0);
    closesettingskey();
    ASSERT_EQ(opensettingskey(KEY, &created), 1);
    EXPECT_EQ(readsettingvalue("Hashsize", &v), 1);
    EXPECT_EQ(v, 8);
    closesettingskey();
}

// A FIFO left at the temporary name (the file a write goes through before
// its rename) is refused at once: the write fails, nothing waits for a
// reader, and the settings file stays as it was.
TEST_F(Store, AFifoAtTheTemporaryNameIsRefusedWithoutWaiting)
{
    int created = -1;
    ASSERT_EQ(opensettingskey(KEY, &created), 1);
    ASSERT_EQ(writesettingvalue("Hashsize", 64), 1);
    std::string before = readfile(file);
    ASSERT_EQ(mkfifo((file + ".new").c_str(), 0600), 0);
    pid_t child = fork();
    if (child == 0) {
        alarm(10);  // a blocked open ends the child, and the case fails
        _exit(writesettingvalue("Hashsize", 128) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(readfile(file), before);
    EXPECT_EQ(std::filesystem::status(file + ".new").type(), std::filesystem::file_type::fifo);
}

// A value another process stored after this one made the file is never
// replaced by a default, and what is already stored is not written again.
TEST_F(Store, DefaultsFillOnlyWhatIsMissingAndUnchangedLinesAreNotWritten)
{
    int created = -1;
    ASSERT_EQ(opensettingskey(KEY, &created), 1);
    ASSERT_EQ(created, 1);
    // Meanwhile another process stores its hash size.
    writefile(file, "# other\nHashsize=256\n");
    EXPECT_EQ(addsettingvalue("Hashsize", 8), 1);
    EXPECT_EQ(addsettingvalue("DBcachesize", 64), 1);
    int v = 0;
    EXPECT_EQ(readsettingvalue("Hashsize", &v), 1);
    EXPECT_EQ(v, 256);
    EXPECT_EQ(readfile(file), "# other\nHashsize=256\nDBcachesize=64\n");
    // The same value again leaves the file untouched (not even replaced).
    struct stat before, after;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    EXPECT_EQ(writesettingvalue("Hashsize", 256), 1);
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}
