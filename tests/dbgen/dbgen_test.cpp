// The generator as a build: the same bytes for any number of threads, a
// run that goes on where an interrupted one stopped, one class built on its
// own from the classes it needs, the plan, and the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <sstream>
#include <thread>

#include "dbgen/databasefile.h"
#include "dbgen/dbgen.h"
#include "dbgen/materialclass.h"
#include "dbgen/workfile.h"
#include "egdb/installation.h"
#include "support/command.h"
#include "support/files.h"
#include "support/generatedset.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> setfiles(int pieces)
{
    std::vector<std::string> out{CHECKSUMFILE};
    for (int n = 2; n <= pieces; n++) {
        out.push_back(indexfilename(n));
        out.push_back(datafilename(n));
    }
    return out;
}

void expectsamefiles(const std::string& a, const std::string& b, int pieces)
{
    for (const std::string& f : setfiles(pieces)) {
        std::string x = readfile(a + "/" + f);
        EXPECT_FALSE(x.empty() && f != datafilename(2)) << f;
        EXPECT_TRUE(x == readfile(b + "/" + f)) << f << " differs";
    }
}

TEST(Dbgen, WritesTheSameBytesWithAnyNumberOfThreads)
{
    std::string one = temporaryfolder(), many = temporaryfolder();
    ASSERT_EQ(generate(SETPIECES, one, 1, false), 0);
    ASSERT_EQ(generate(SETPIECES, many, 8, false), 0);
    expectsamefiles(one, many, SETPIECES);
    // The work files go once the set is complete.
    EXPECT_FALSE(fs::exists(fs::path(one) / WORKFOLDER));
}

TEST(Dbgen, GoesOnWhereAnInterruptedRunStopped)
{
    const std::string& fresh = generatedset(SETPIECES);
    // Interrupted at once or midway: whatever it leaves, the next run ends
    // with the same files as a run never stopped.
    for (const char* after : {"0.05", "0.5"}) {
        std::string folder = temporaryfolder();
        std::string command = "timeout -s INT " + std::string(after) + " " + shellword(TOLM_COMMAND) +
                              " dbgen --threads 1 --pieces " + std::to_string(SETPIECES) + " --out " +
                              shellword(folder) + " >/dev/null 2>&1";
        std::system(command.c_str());
        for (const auto& e : fs::directory_iterator(folder)) {
            // A data file is in place only whole, and before its index.
            std::string name = e.path().filename().string();
            if (name.size() <= 4 || name.substr(name.size() - 4) != ".idx")
                continue;
            EXPECT_TRUE(fs::exists(e.path().string().substr(0, e.path().string().size() - 4) + ".cpr"));
        }
        ASSERT_EQ(generate(SETPIECES, folder, 2, false), 0) << after;
        expectsamefiles(fresh, folder, SETPIECES);
    }
}

TEST(Dbgen, KeepsFinishedClassesAndFiles)
{
    std::string folder = temporaryfolder();
    ASSERT_EQ(generate(SETPIECES, folder, 2, true), 0);
    fs::path work = fs::path(folder) / WORKFOLDER;
    // Lose the last file and one class of it: the rest is read, not redone.
    std::vector<MaterialClass> classes = buildorder(SETPIECES, 3);
    fs::remove(work / workfilename(classes.back()));
    fs::remove(fs::path(folder) / indexfilename(SETPIECES));
    CommandResult r =
        runtolm("dbgen --threads 2 --keep-work --pieces " + std::to_string(SETPIECES) + " --out " + shellword(folder));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("class " + classname(classes.front()) + ": settled in an earlier run"), std::string::npos);
    EXPECT_EQ(r.out.find("class " + classname(classes.back()) + ": settled"), std::string::npos);
    expectsamefiles(generatedset(SETPIECES), folder, SETPIECES);
}

TEST(Dbgen, BuildsOneClassFromTheClassesItNeeds)
{
    const std::string& full = generatedset(SETPIECES);
    MaterialClass c = buildorder(SETPIECES, 3).back();
    std::string folder = temporaryfolder();
    fs::path work = fs::path(folder) / WORKFOLDER;
    fs::create_directories(work);
    std::string only =
        "dbgen --pieces " + std::to_string(SETPIECES) + " --only " + classname(c) + " --out " + shellword(folder);
    // Without the classes it needs it says which is missing.
    CommandResult r = runtolm(only);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(workfilename(dependencies(c).front())), std::string::npos) << r.err;
    for (const MaterialClass& d : dependencies(c))
        fs::copy_file(fs::path(full) / WORKFOLDER / workfilename(d), work / workfilename(d));
    r = runtolm(only);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string built = readfile((work / workfilename(c)).string());
    EXPECT_FALSE(built.empty());
    EXPECT_TRUE(built == readfile((fs::path(full) / WORKFOLDER / workfilename(c)).string()));
    // With too little memory for its values the class is worked on in its
    // file, mapped from disk: the same values.
    fs::remove(work / workfilename(c));
    r = runtolm(only + " --memory 0.000001");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("mapped from"), std::string::npos) << r.out;
    EXPECT_TRUE(readfile((work / workfilename(c)).string()) == built);
    EXPECT_FALSE(fs::exists(work / (workfilename(c) + ".part")));
}

TEST(Dbgen, PlansEveryClassAfterTheClassesItNeeds)
{
    std::vector<MaterialClass> order = buildorder(6, 3);
    uint64_t positions = 0;
    for (size_t i = 0; i < order.size(); i++) {
        positions += pairsize(order[i]);
        for (const MaterialClass& d : dependencies(order[i])) {
            auto at = std::find_if(order.begin(), order.end(), [&](const MaterialClass& x) { return sameclass(x, d); });
            ASSERT_NE(at, order.end()) << classname(d);
            EXPECT_LT(at - order.begin(), static_cast<long>(i)) << classname(order[i]) << " needs " << classname(d);
        }
    }
    // Every slice with black to move of both colours of every class, each
    // once: the slices a 6-piece set holds, either side to move, make up the
    // same number.
    uint64_t stored = 0;
    for (int n = 2; n <= 6; n++)
        for (const SliceKey& k : storedslices(n, 3))
            stored += slicesize(k);
    EXPECT_EQ(positions, stored);
    // A header, a line a class, and the blocks in all.
    CommandResult r = runtolm("dbgen --plan --pieces 4");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + static_cast<long>(buildorder(4, 3).size()));
    EXPECT_NE(r.out.find("2110        4"), std::string::npos) << r.out;
}

// The numbered files of a 7- or 8-piece installation hold what its build
// settles: with four a side, db5 has 4 against 1 and db6 4 against 2, which
// the same files of a 6-piece set leave out; the checker reads them so.
TEST(Dbgen, NumberedFilesHoldTheSlicesOfTheirInstallation)
{
    for (int last : {6, 7, 8}) {
        uint64_t settled = 0;
        for (const MaterialClass& c : buildorder(std::min(last, 7), dblimits(last).maxperside))
            settled += pairsize(c);
        uint64_t listed = 0;
        for (const DatabaseFile& f : installationfiles(last))
            if (!f.oneclass)
                for (const SliceKey& k : fileslices(f))
                    listed += slicesize(k);
        EXPECT_EQ(listed, settled) << last << " pieces";
    }
}

// The blocks of a set whose classes are all settled, from a sample of their
// values: close to what the files take.
TEST(Dbgen, PlansTheBlocksOfSettledClassesFromASample)
{
    std::string db = std::string(TOLM_TESTDATA) + "/db";
    CommandResult r =
        runtolm("dbgen --plan --threads 2 --pieces " + std::to_string(TOLM_TESTDB_PIECES) + " --out " + shellword(db));
    ASSERT_EQ(r.status, 0) << r.err;
    double estimate = 0;
    size_t at = r.out.find("blocks in all: about ");
    ASSERT_NE(at, std::string::npos) << r.out;
    estimate = std::stod(r.out.substr(at + 21));
    uint64_t blocks = 0;
    for (int n = 2; n <= TOLM_TESTDB_PIECES; n++)
        blocks += (fs::file_size(fs::path(db) / datafilename(n)) + 1023) / 1024;
    EXPECT_NEAR(estimate, static_cast<double>(blocks), 0.05 * static_cast<double>(blocks)) << r.out;
    EXPECT_EQ(r.out.find("without an estimate"), std::string::npos) << r.out;
}

// The classes of one piece more, from likely values: six pieces from the
// 5-piece set come out above what a reader of 6 pieces addresses (the
// estimate is high there; the real set fits), and the plan says by how
// much and fails.
TEST(Dbgen, RefusesAPlanOverTheReadersBlocks)
{
    if (TOLM_TESTDB_PIECES != 5)
        GTEST_SKIP() << "the set of the sanitizer builds has four pieces";
    CommandResult r =
        runtolm("dbgen --plan --threads 2 --pieces 6 --out " + shellword(std::string(TOLM_TESTDATA) + "/db"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("more than a reader of 6 pieces addresses (42000)"), std::string::npos) << r.err;
    EXPECT_EQ(linecount(r.err), 1u) << r.err;
    // Every 6-piece class has its estimate.
    EXPECT_EQ(r.out.find("without an estimate"), std::string::npos) << r.out;
}

// A file pair an earlier run left is kept only while it is what that run
// wrote; anything else is built again, never given a new checksum.
TEST(Dbgen, BuildsAgainAFileThatNoLongerMatches)
{
    const std::string& fresh = generatedset(SETPIECES);
    const std::string data = datafilename(SETPIECES), index = indexfilename(SETPIECES);
    struct Damage {
        const char* what;
        std::function<void(const fs::path&)> apply;
    };
    std::vector<Damage> cases = {
        {"data file cut short", [&](const fs::path& d) { fs::resize_file(d / data, fs::file_size(d / data) - 100); }},
        {"one byte of data changed",
         [&](const fs::path& d) {
             std::string bytes = readfile((d / data).string());
             bytes[bytes.size() / 2] ^= 0x5a;
             writefile((d / data).string(), bytes);
         }},
        {"a block start in the index changed",
         [&](const fs::path& d) {
             std::string text = readfile((d / index).string());
             size_t at = text.find_last_of("123456789");
             text[at] = text[at] == '9' ? '8' : static_cast<char>(text[at] + 1);
             writefile((d / index).string(), text);
         }},
        {"no checksum list", [&](const fs::path& d) { fs::remove(d / CHECKSUMFILE); }},
        {"data file a folder",
         [&](const fs::path& d) {
             fs::remove(d / data);
             fs::create_directory(d / data);
         }},
    };
    for (const Damage& c : cases) {
        fs::path folder = temporaryfolder();
        for (const std::string& f : setfiles(SETPIECES))
            fs::copy_file(fs::path(fresh) / f, folder / f);
        c.apply(folder);
        if (fs::is_directory(folder / data))
            fs::remove(folder / data);
        CommandResult r =
            runtolm("dbgen --threads 2 --pieces " + std::to_string(SETPIECES) + " --out " + shellword(folder.string()));
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_NE(r.out.find(": built again"), std::string::npos) << c.what << ": " << r.out;
        expectsamefiles(fresh, folder.string(), SETPIECES);
    }
}

TEST(Dbgen, RefusesAFolderAnotherBuildHolds)
{
    std::string folder = temporaryfolder();
    std::string lockpath = folder + "/" + LOCKFILE;
    int fd = open(lockpath.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    ASSERT_EQ(write(fd, "4242\n", 5), 5);
    for (const char* extra : {"", " --only 1010"}) {
        CommandResult r = runtolm("dbgen --pieces 2 --out " + shellword(folder) + extra);
        EXPECT_EQ(r.status, 2) << extra;
        EXPECT_NE(r.err.find("process 4242"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(fs::path(folder) / indexfilename(2)));
    }
    close(fd);
    EXPECT_EQ(runtolm("dbgen --pieces 2 --out " + shellword(folder)).status, 0);
}

// A write that fails stops the build at once with the system's reason: a
// file-size limit (which would otherwise end the process with SIGXFSZ).
TEST(Dbgen, StopsAtTheFirstWriteThatFails)
{
    std::string folder = temporaryfolder();
    std::string log = folder + "/log";
    std::string command = "ulimit -f 1 && " + shellword(TOLM_COMMAND) + " dbgen --threads 2 --pieces " +
                          std::to_string(SETPIECES) + " --out " + shellword(folder + "/db") + " >/dev/null 2>" +
                          shellword(log);
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string err = readfile(log);
    EXPECT_EQ(linecount(err), 1u) << err;
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(fs::path(folder) / "db" / indexfilename(SETPIECES)));
}

// A scheduler or taskset grants a process fewer processors than the machine
// has: the default number of threads follows the grant.
TEST(Dbgen, RunsAThreadForEachProcessorItMayUse)
{
    if (std::system("taskset -c 0 true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "taskset cannot bind a process here";
    int processors = std::thread::hardware_concurrency() > 1 ? 2 : 1;
    std::string folder = temporaryfolder();
    std::string log = folder + "/log";
    std::string command = "taskset -c " + std::string(processors == 2 ? "0,1 " : "0 ") + shellword(TOLM_COMMAND) +
                          " dbgen --pieces 3 --out " + shellword(folder + "/db") + " >" + shellword(log) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readfile(log);
    EXPECT_NE(readfile(log).find("(" + std::to_string(processors) + " threads)"), std::string::npos) << readfile(log);
}

TEST(Dbgen, RefusesBadOptions)
{
    for (const char* args : {"dbgen --pieces 9", "dbgen --pieces 1", "dbgen --pieces", "dbgen --threads 0",
                             "dbgen --only 9999", "dbgen --out", "dbgen --frobnicate", "dbverify a b"}) {
        CommandResult r = runtolm(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
}

}  // namespace
