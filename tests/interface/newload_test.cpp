// What happens once per load of the engine: the settings are read on the
// first command, and the start-up runs on the first command that needs it.
// Each case runs in a new process of its own, where nothing has run yet.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "interface/enginecommand.h"
#include "interface/initengine.h"
#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "search/hashtable.h"
#include "support/configfolder.h"

namespace {

// Collects failed checks as text instead of using gtest's own assertions: the body runs in a child
// process, whose assertion failures would not count in the parent. An empty string means that the
// body passed.
struct Checks {
    std::string failures;
    void expect(bool ok, const std::string& what)
    {
        if (!ok)
            failures += what + "\n";
    }
};

std::string command(const char* text, int* result = nullptr)
{
    // The buffer starts empty, so a command that writes no reply comes back as an empty string
    // rather than as stack contents.
    char reply[TEXTSIZE] = "";
    int r = enginecommand(text, reply);
    if (result != nullptr)
        *result = r;
    return reply;
}

// Runs body in a new process (the test program started again for this
// test), with its settings kept in folder.
void innewload(const std::string& folder, const std::function<void(Checks&)>& body)
{
    // In this style the child runs the test function again from its top, so folders and files made
    // before innewload are made there too. Earlier innewload calls of the same test are passed
    // over in the child, and the parent never runs body itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the verdict back: 0 without failures, 1 with them, the failures going
    // to stderr for gtest to show. The folder is put in the environment before body, because the
    // first command already reads the settings.
    EXPECT_EXIT(
        {
            setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
            Checks checks;
            body(checks);
            std::fputs(checks.failures.c_str(), stderr);
            std::exit(checks.failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Expected at the top of a file the engine creates itself. A file that already exists gets no such
// line, as the expected contents in the other tests show.
const std::string HEADER = "# Tolm engine settings: one Name=value a line\n";

TEST(NewLoad, TheFirstCommandReadsTheStoredSettingsOnce)
{
    for (const char* first : {"help", "frobnicate", "get allscores"}) {
        std::string folder = newconfigfolder();
        std::string file = storefile(folder);
        writefile(file, "Hashsize=32\nDBcachesize=128\nUse Book=1\nMy note=kept\n");
        innewload(folder, [&](Checks& c) {
            // Checked before any command has run, so these are the variables' initial values, not
            // values taken from the file.
            c.expect(hashsize == 8 && dbmbytes == 64 && usebook == 3, "defaults at load");
            c.expect(versionstring[0] == '\0', "no version before the first command");
            command(first);
            c.expect(hashsize == 32, "Hashsize read");
            c.expect(dbmbytes == 128, "DBcachesize read");
            c.expect(usebook == 1, "Use Book read");
            c.expect(std::strcmp(versionstring, "Palvenorth 1.04k") == 0, "version copied");
            c.expect(hashentries == 4194304, "a stored Hashsize does not size the table");
            c.expect(readfile(file) ==
                         "Hashsize=32\nDBcachesize=128\nUse Book=1\nMy note=kept\nVersion=Palvenorth 1.04k\n",
                     "version written, other lines kept: " + readfile(file));
            // Read once: a later change of the file is not seen.
            writefile(file, "Hashsize=64\nUse Book=2\n");
            // The file now says 64 and 2, so the answers 32 and 1 can only come from memory.
            c.expect(command("get hashsize") == "32", "hashsize read again");
            c.expect(command("get book") == "1", "book read again");
            int result = -1;
            c.expect(command("set dbmbytes 128", &result).empty() && result == 1, "the stored cache size is in force");
        });
    }
}

TEST(NewLoad, ANewKeyStoresTheDefaults)
{
    std::string folder = newconfigfolder();
    innewload(folder, [&](Checks& c) {
        // This command has to come before the file is looked at: the folder starts without a
        // settings file, and the first command creates it.
        c.expect(command("get book") == "3", "book default");
        c.expect(readfile(storefile(folder)) ==
                     HEADER + "Hashsize=8\nDBcachesize=64\nUse Book=3\nEval=0\nThreads=1\nVersion=Palvenorth 1.04k\n",
                 "stored defaults: " + readfile(storefile(folder)));
    });
}

TEST(NewLoad, GarbledOrOutOfRangeValuesLeaveTheDefaults)
{
    // The first text is built with an explicit length because it holds NUL bytes, at which a plain
    // literal would end. The others try values outside the ranges, trailing letters, a missing
    // value, a number too large for an int, and names in the wrong case. Their readable numbers
    // differ from the defaults 8, 64 and 3, so a value wrongly accepted would show.
    const std::string files[] = {
        std::string("\x7f"
                    "ELF\0\0\x01\x02\nHashsize\n=16\n\xff\xfe",
                    19),
        "Hashsize=0\nDBcachesize=-5\nUse Book=x\n",
        "Hashsize=2048\nDBcachesize=2048\nUse Book=99999999999\n",
        "Hashsize=-16\nDBcachesize=64MB\nUse Book=\n",
        "hashsize=16\ndbcachesize=100\nuse book=1\n",
    };
    for (const std::string& text : files) {
        std::string folder = newconfigfolder();
        writefile(storefile(folder), text);
        innewload(folder, [&](Checks& c) {
            command("help");
            c.expect(hashsize == 8, "hashsize " + std::to_string(hashsize));
            c.expect(dbmbytes == 64, "dbmbytes " + std::to_string(dbmbytes));
            c.expect(usebook == 3, "usebook " + std::to_string(usebook));
            std::string now = readfile(storefile(folder));
            // The version must start on a line of its own, so a text without a final newline is
            // expected to gain one first.
            std::string ended = text.back() == '\n' ? text : text + "\n";
            c.expect(now == ended + "Version=Palvenorth 1.04k\n", "version appended, the rest kept: " + now);
        });
    }
    // The edges of the ranges are values.
    std::string folder = newconfigfolder();
    // These are the neighbours of refused values above: 2047 against 2048 for Hashsize, and 0
    // against -5 for DBcachesize.
    writefile(storefile(folder), "Hashsize=2047\nDBcachesize=0\nUse Book=-1\n");
    innewload(folder, [&](Checks& c) {
        command("help");
        c.expect(hashsize == 2047 && dbmbytes == 0 && usebook == -1, "edge values read");
    });
}

TEST(NewLoad, WithoutAStoreTheSettingsLiveInMemory)
{
    std::string folder = newconfigfolder();
    writefile(folder + "/plainfile", "x");
    // The configuration folder named here is a regular file, so nothing can be created below it,
    // whatever rights the test runs with.
    innewload(folder + "/plainfile", [&](Checks& c) {
        c.expect(command("get hashsize") == "8", "default hashsize");
        // The value holds for this load, and the reply says it was not kept.
        c.expect(command("set hashsize 16") == std::string("hash size set to 16; ") + NOTSAVEDTEXT,
                 "set without a store");
        // One unit of hash size is 131072 entries, so 16 gives 16 * 131072 = 2097152.
        c.expect(hashentries == 2097152, "table resized");
        command("set book 0");
        c.expect(command("get book") == "0", "book set without a store");
        c.expect(readfile(folder + "/plainfile") == "x", "the file in the way is left alone");
    });
}

TEST(NewLoad, AFailedWriteLeavesTheOldFileWhole)
{
    std::string folder = newconfigfolder();
    writefile(storefile(folder), "Hashsize=8\nDBcachesize=64\nUse Book=3\n");
    innewload(folder, [&](Checks& c) {
        // The first command appends the version line, so it must run before the old contents are
        // taken and before the limit is set.
        command("help");
        std::string old = readfile(storefile(folder));
        struct rlimit saved, limit;
        getrlimit(RLIMIT_FSIZE, &saved);
        limit = saved;
        // No file may grow past 16 bytes, less than the settings need, so a write fails partway.
        // Only the soft limit is lowered, which lets the process raise it again afterwards.
        limit.rlim_cur = 16;
        // The default action of SIGXFSZ ends the process. Ignored, it leaves the write to fail
        // with an error the engine can report.
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        c.expect(command("set hashsize 16") == std::string("hash size set to 16; ") + NOTSAVEDTEXT, "set in memory");
        command("set book 0");
        // The limit covers every regular file the process writes, so it is lifted as soon as both
        // set commands have run.
        setrlimit(RLIMIT_FSIZE, &saved);
        c.expect(hashsize == 16 && usebook == 0, "settings changed in memory");
        c.expect(readfile(storefile(folder)) == old, "old file whole: " + readfile(storefile(folder)));
    });
}

TEST(NewLoad, ASetHashsizeBeforeTheStartUpDecidesTheTableSize)
{
    std::string folder = newconfigfolder();
    innewload(folder, [&](Checks& c) {
        c.expect(command("set hashsize 16") == "hash size set to 16", "set reply");
        c.expect(!enginestarted, "set does not start the engine");
        c.expect(hashentries == 2097152, "entries set before the start-up");
        c.expect(command("name") == "Tolm Palvenorth 1.04k", "name reply");
        c.expect(enginestarted, "name starts the engine");
        c.expect(hashentries == 2097152, "entries kept by the start-up");
        // Gives the real size of the heap block, which may exceed the size asked for. Hence a
        // range: room for the 2097152 entries and two more, but less than the default table would
        // take. The pointer must be the one the allocator returned.
        size_t size = malloc_usable_size(hashtable);
        c.expect(size >= (2097152 + 2) * sizeof(HashEntry) && size < (4194304 + 2) * sizeof(HashEntry),
                 "table allocated for 2097152 entries: " + std::to_string(size) + " bytes");
    });
    // A refused size leaves the start-up's default.
    writefile(storefile(folder), "Hashsize=16\n");
    innewload(folder, [&](Checks& c) {
        c.expect(command("set hashsize 0") == "hash size set to 16", "refused, the stored size named");
        command("about");
        // The stored 16 would give 2097152 entries. The default count shows that neither the
        // stored size nor the refused set sized the table.
        c.expect(hashentries == 4194304, "default entries");
        c.expect(malloc_usable_size(hashtable) >= (4194304 + 2) * sizeof(HashEntry), "default table");
    });
}

TEST(NewLoad, TheStartUpRunsOnceWhicheverCommandComesFirst)
{
    // Both orders, and each command twice, so that either one is tried as the first and as the
    // second.
    const char* pairs[][2] = {{"name", "about"}, {"about", "name"}, {"name", "name"}, {"about", "about"}};
    for (const auto& pair : pairs) {
        std::string folder = newconfigfolder();
        innewload(folder, [&](Checks& c) {
            for (const char* text : {"help", "get dbmbytes", "staticevaluation B:W21:B1", "set hashsize 2", "get book"})
                command(text);
            c.expect(!enginestarted, "only name and about start the engine");
            // The setting itself defaults to 64, so the 0 tells of the cache in use and not of the
            // setting.
            c.expect(command("get dbmbytes") == "0", "no cache before the start-up");
            int result = 0;
            command(pair[0], &result);
            c.expect(enginestarted && result == 1, std::string(pair[0]) + " starts the engine");
            // Changes the size after the start-up, to a count that differs from the default and
            // from the earlier size 2. The pointer is taken only after this, since resizing may
            // move the table. A second start-up would show as a changed pointer or count.
            command("set hashsize 1");
            HashEntry* table = hashtable;
            command(pair[1], &result);
            c.expect(result == 1, std::string(pair[1]) + " handled");
            c.expect(hashtable == table && hashentries == 131072,
                     std::string(pair[1]) + " after " + pair[0] + " ran the start-up again");
        });
    }
}

// A game program sends the size it read before the first move: the table
// is made once, by that set, and the start-up keeps it (making it again
// wrote all of it twice, 1.7 s for 2047 MB). A size already in force is
// not stored again, over a value another process set meanwhile.
TEST(NewLoad, ASizeSentBeforeTheStartUpMakesTheTableOnceAndIsNotWrittenBack)
{
    std::string folder = newconfigfolder();
    writefile(storefile(folder), "Hashsize=16\n");
    innewload(folder, [&](Checks& c) {
        c.expect(command("get hashsize") == "16", "stored size read");
        // Another process changes the size.
        writefile(storefile(folder), "Hashsize=64\n");
        // The size equals the one in memory but not the one in the file. The table must still be
        // made, while the file keeps its 64.
        c.expect(command("set hashsize 16") == "hash size set to 16", "set reply");
        c.expect(readfile(storefile(folder)) == "Hashsize=64\n",
                 "the size read was written back: " + readfile(storefile(folder)));
        HashEntry* table = hashtable;
        c.expect(table != nullptr && hashentries == 2097152, "the set made the table");
        command("name");
        c.expect(enginestarted && hashtable == table, "the start-up made the table again");
        c.expect(command("set hashsize 32") == "hash size set to 32", "a new size");
        // 32 differs from the 16 in force, so this set does write, replacing the other process's
        // 64.
        c.expect(readfile(storefile(folder)) == "Hashsize=32\n", "a change is stored: " + readfile(storefile(folder)));
    });
}

}  // namespace
