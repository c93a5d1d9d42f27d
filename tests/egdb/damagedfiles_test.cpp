// Files that cannot lie: a data file whose blocks do not hold what its
// index says is refused at start-up (its slices answer unknown, the reason
// is noted and logged), so is a file the host refuses (its checksum
// differs), and a FIFO or a folder under a database name is skipped
// instead of blocking start-up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "board/captures.h"
#include "dbgen/databasefile.h"
#include "dbgen/materialclass.h"
#include "dbgen/workfile.h"
#include "egdb/database.h"
#include "egdb/dbnotes.h"
#include "egdb/dbslices.h"
#include "egdb/refusedfiles.h"
#include "support/files.h"
#include "support/generatedset.h"

namespace fs = std::filesystem;

namespace {

// A copy of the generated set in db/ below a fresh working folder.
std::string installcopy()
{
    std::string folder = temporaryfolder();
    fs::create_directories(folder + "/db");
    for (int n = 2; n <= SETPIECES; n++)
        for (const std::string& name : {indexfilename(n), datafilename(n)})
            fs::copy_file(generatedset(SETPIECES) + "/" + name, folder + "/db/" + name);
    return folder;
}

int start()
{
    char text[1024];
    testing::internal::CaptureStdout();
    int pieces = dbstart(text, 0);
    testing::internal::GetCapturedStdout();
    return pieces;
}

// Every capture-free position of the slices of a piece count with data in
// blocks, black to move, against what the generator settled.
struct Tally {
    long asked = 0, unknown = 0, wrong = 0;
};
Tally lookupall(int pieces, const SolvedTable& settled)
{
    Tally t;
    for (const MaterialClass& c : buildorder(SETPIECES, 3)) {
        if (::pieces(c) != pieces)
            continue;
        for (const SliceKey& k : pairslices(c)) {
            const ValueArray* values = settled.find(k);
            for (uint64_t i = 0; values && i < values->size(); i += 7) {
                Position p;
                if (!indexposition(static_cast<uint32_t>(i), k, &p) || testcapture(p, BLACK) || testcapture(p, WHITE))
                    continue;
                int got = dblookup(p, 0, 0);
                t.asked++;
                t.unknown += got == DB_UNKNOWN;
                t.wrong += got != DB_UNKNOWN && got != values->get(i);
            }
        }
    }
    return t;
}

TEST(DamagedFiles, ABlockOfRandomBytesTakesItsFileOutOfUse)
{
    std::string folder = installcopy();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    SolvedTable settled;
    loadsettled(generatedset(SETPIECES), SETPIECES, &settled);
    std::string data = readfile("db/" + datafilename(SETPIECES));
    ASSERT_GT(data.size(), 3u * 1024);
    // 1 KB of random bytes over block 1.
    std::mt19937 rng(21);
    for (size_t i = 1024; i < 2048; i++)
        data[i] = static_cast<char>(rng());
    writefile("db/" + datafilename(SETPIECES), data);

    ASSERT_EQ(start(), 4);
    std::string notes = dbnotestext();
    EXPECT_NE(notes.find("db/" + datafilename(SETPIECES) + " is damaged"), std::string::npos) << notes;
    EXPECT_NE(readfile("dberr.txt").find("db/" + datafilename(SETPIECES) + " is damaged"), std::string::npos);
    // No slice of that file answers from its blocks, right or wrong (those
    // of one value need no blocks); the other files answer as before.
    Tally damaged = lookupall(SETPIECES, settled);
    EXPECT_GT(damaged.asked, 1000);
    EXPECT_EQ(damaged.wrong, 0);
    EXPECT_GT(damaged.unknown, damaged.asked / 4);
    Tally fine = lookupall(SETPIECES - 1, settled);
    EXPECT_GT(fine.asked, 100);
    EXPECT_EQ(fine.wrong + fine.unknown, 0);
    dbrelease();

    // A file cut inside a block is refused too.
    writefile("db/" + datafilename(SETPIECES),
              readfile(generatedset(SETPIECES) + "/" + datafilename(SETPIECES)).substr(0, data.size() - 100));
    ASSERT_EQ(start(), 4);
    EXPECT_NE(std::string(dbnotestext()).find("is damaged"), std::string::npos) << dbnotestext();
    dbrelease();
}

// A data file without its index is never read, and the notes say so, or
// the database would cover fewer pieces without a word. Up to four pieces
// the files after a gap are read all the same (each slice names its own
// data file), and the notes must not call them ignored.
TEST(DamagedFiles, AMissingIndexFileIsSaid)
{
    SolvedTable settled;
    loadsettled(generatedset(SETPIECES), SETPIECES, &settled);
    std::string folder = installcopy();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    fs::remove("db/" + indexfilename(SETPIECES));
    EXPECT_EQ(start(), 4);
    EXPECT_EQ(std::string(dbnotestext()), "db/db4.cpr not used: db/db4.idx is missing\n");
    dbrelease();

    fs::copy_file(generatedset(SETPIECES) + "/" + indexfilename(SETPIECES), "db/" + indexfilename(SETPIECES));
    fs::remove("db/" + indexfilename(SETPIECES - 1));
    EXPECT_EQ(start(), 4);
    EXPECT_EQ(std::string(dbnotestext()), "db/db3.cpr not used: db/db3.idx is missing\n");
    Tally read = lookupall(SETPIECES, settled);
    EXPECT_GT(read.asked, 1000);
    EXPECT_EQ(read.wrong + read.unknown, 0);
    dbrelease();
}

TEST(DamagedFiles, AFileTheHostRefusesIsNotUsed)
{
    SolvedTable settled;
    loadsettled(generatedset(SETPIECES), SETPIECES, &settled);
    std::string folder = installcopy();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    std::string data = "db/" + datafilename(SETPIECES), index = "db/" + indexfilename(SETPIECES);
    writefile(data, swapwinsandlosses(readfile(data)));

    // The start-up's own check passes the file, which answers wrongly.
    ASSERT_EQ(start(), SETPIECES);
    EXPECT_EQ(std::string(dbnotestext()), "");
    Tally used = lookupall(SETPIECES, settled);
    EXPECT_GT(used.wrong, used.asked / 10);
    dbrelease();

    struct Case {
        std::string file;
        bool afterstart;  // refused once the database is loaded
        bool everyslice;  // those of one value too
    } cases[] = {
        {datafilename(SETPIECES), false, false},
        {datafilename(SETPIECES), true, false},
        {indexfilename(SETPIECES), false, true},
    };
    for (const Case& c : cases) {
        std::string where = c.file + (c.afterstart ? " after the start-up" : "");
        std::remove("dberr.txt");
        // The reason is the host's: what is no printable character is not
        // written as it is.
        const char* reason = "its SHA-256\x01"
                             "differs\n";
        if (!c.afterstart) {
            ASSERT_EQ(refusedbfile(c.file.c_str(), reason), 1);
        }
        ASSERT_EQ(start(), SETPIECES) << where;
        if (c.afterstart) {
            ASSERT_EQ(refusedbfile(c.file.c_str(), reason), 1);
        }
        std::string note = "db/" + c.file + " is not used (its SHA-256?differs?): its slices";
        EXPECT_NE(std::string(dbnotestext()).find(note), std::string::npos) << where << ": " << dbnotestext();
        EXPECT_NE(readfile("dberr.txt").find(note), std::string::npos) << where;
        Tally refused = lookupall(SETPIECES, settled);
        EXPECT_GT(refused.asked, 1000) << where;
        EXPECT_EQ(refused.wrong, 0) << where;
        // Slices of one value live in the index: they answer unless it is
        // the index that was refused.
        if (c.everyslice) {
            EXPECT_EQ(refused.unknown, refused.asked) << where;
        } else {
            EXPECT_GT(refused.unknown, refused.asked / 4) << where;
            EXPECT_LT(refused.unknown, refused.asked) << where;
        }
        Tally fine = lookupall(SETPIECES - 1, settled);
        EXPECT_GT(fine.asked, 100) << where;
        EXPECT_EQ(fine.wrong + fine.unknown, 0) << where;
        // The refusal is forgotten with the installation.
        dbrelease();
        ASSERT_EQ(start(), SETPIECES);
        EXPECT_GT(lookupall(SETPIECES, settled).wrong, 0) << where;
        dbrelease();
    }
    for (const char* name : {"", "db1.cpr", "db9.idx", "db4.dat", "db/db4.cpr", "db8_5000.cpr", "db8_404.cpr"})
        EXPECT_EQ(refusedbfile(name, "reason"), 0) << name;
    EXPECT_EQ(refusedbfile(nullptr, "reason"), 0);
    EXPECT_EQ(refusedbfile("db8_0404.idx", nullptr), 1);
    clearrefusedfiles();
}

// In a child process, so that a start-up that blocks is ended and counted
// as a failure instead of stopping the tests.
TEST(DamagedFiles, AFifoOrAFolderUnderADatabaseNameIsSkipped)
{
    struct Case {
        const char* name;
        bool fifo;
        int pieces;  // what start-up then finds
    } cases[] = {
        {"db3.idx", true, 4},
        {"db3.idx", false, 4},
        {"db2.cpr", true, 4},
        {"db2.idx", true, 0},
    };
    for (const Case& c : cases) {
        std::string folder = installcopy();
        std::string path = folder + "/db/" + c.name;
        fs::remove(path);
        ASSERT_EQ(c.fifo ? mkfifo(path.c_str(), 0644) : mkdir(path.c_str(), 0755), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (chdir(folder.c_str()) != 0)
                _exit(3);
            char text[1024];
            int pieces = dbstart(text, 0);
            std::string note = std::string("db/") + c.name + " skipped: not a regular file";
            _exit(pieces == c.pieces && std::string(dbnotestext()).find(note) != std::string::npos ? 0 : 1);
        }
        int status = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                ADD_FAILURE() << c.name << (c.fifo ? " as a FIFO" : " as a folder") << ": start-up blocked";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << c.name << (c.fifo ? " as a FIFO" : " as a folder");
        }
    }
}

}  // namespace
