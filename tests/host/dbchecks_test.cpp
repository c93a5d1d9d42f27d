// The database files checked against their SHA256SUMS before the engine
// reads them: a file changed in place (every block still decodes) is
// refused and named, each file is read once until it is written again,
// no state of the cache makes a sound file damaged or a damaged one sound,
// a list that cannot be trusted checks nothing, what goes unchecked is
// said by every verb that starts the engine, and no list, cache or fault
// in them stops a verb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "checksums/checksumlist.h"
#include "checksums/sha256.h"
#include "support/command.h"
#include "support/files.h"
#include "support/generatedset.h"

namespace fs = std::filesystem;

namespace {

// Black to move wins (a king and a man against a king and a man); with the
// wins and losses of db4.cpr swapped the engine would see it lost.
constexpr const char* WON = "B:WK25,20:B12,K13";

class DbChecks : public InScratchFolder {
protected:
    std::string db;
    void SetUp() override
    {
        InScratchFolder::SetUp();
        db = folder + "/data/db";
        install();
    }
    // A copy of the test set, with its list.
    void install() const
    {
        fs::create_directories(db);
        for (const auto& entry : fs::directory_iterator(std::string(TOLM_TESTDATA) + "/db"))
            if (entry.is_regular_file() && entry.path().filename() != "dbgen.lock")
                fs::copy_file(entry.path(), db + "/" + entry.path().filename().string());
    }
    std::string cachefile() const { return folder + "/cache/tolm/database-digests"; }
    CommandResult run(const std::string& args, const std::string& input = "") const
    {
        return runtolmin(folder, "--data data " + args, input,
                         "XDG_CACHE_HOME=" + shellword(folder + "/cache") + " timeout 60");
    }
    // The line of db info about a file's checksum.
    std::string verdict(const std::string& info, const std::string& name) const
    {
        size_t at = info.find("\n" + name + ": ");
        return at == std::string::npos ? "" : info.substr(at + 1, info.find('\n', at + 1) - at - 1);
    }
    void damage(const std::string& name) const
    {
        writefile(db + "/" + name, swapwinsandlosses(readfile(db + "/" + name)));
    }
    struct timespec mtime(const std::string& name) const
    {
        struct stat s;
        EXPECT_EQ(stat((db + "/" + name).c_str(), &s), 0);
        return s.st_mtim;
    }
    void setmtime(const std::string& name, struct timespec t) const
    {
        struct timespec times[2] = {{0, UTIME_OMIT}, t};
        ASSERT_EQ(utimensat(AT_FDCWD, (db + "/" + name).c_str(), times, 0), 0);
    }
};

TEST_F(DbChecks, AFileChangedInPlaceIsRefusedAndNamed)
{
    damage("db4.cpr");
    // Without the list the engine has no means to tell: the file is used
    // and the won position is announced lost.
    fs::rename(db + "/" + CHECKSUMFILE, folder + "/list");
    EXPECT_EQ(runtolm("--data " + shellword(TOLM_TESTDATA) + " db lookup " + shellword(WON)).out, "win\n");
    EXPECT_EQ(run("db lookup " + shellword(WON)).out, "loss\n");
    CommandResult r = run("move " + shellword(WON) + " --time 0.3");
    EXPECT_NE(r.out.find("\nresult loss\n"), std::string::npos) << r.out;
    r = run("db info");
    EXPECT_EQ(r.out.find("checksums"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(folder + "/cache"));

    fs::rename(folder + "/list", db + "/" + CHECKSUMFILE);
    r = run("db info");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(verdict(r.out, "db4.cpr").rfind("db4.cpr: DAMAGED, not used: its SHA-256 ", 0), 0u) << r.out;
    for (const char* name : {"db2.idx", "db2.cpr", "db3.idx", "db3.cpr", "db4.idx"})
        EXPECT_EQ(verdict(r.out, name), std::string(name) + ": matches") << r.out;
    std::string note = "db/db4.cpr is not used (its SHA-256 differs from db/SHA256SUMS): its slices in blocks "
                       "answer unknown";
    EXPECT_NE(r.out.find("\n" + note + "\n"), std::string::npos) << r.out;
    EXPECT_NE(readfile(folder + "/data/dberr.txt").find(note), std::string::npos);
    EXPECT_EQ(run("db lookup " + shellword(WON)).out, "not covered\n");
    // A position of the files that match still answers.
    EXPECT_EQ(run("db lookup " + shellword("B:WK1:BK10,K19")).out, "win\n");
    r = run("move " + shellword(WON) + " --time 0.3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("\nresult loss\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nresult "), std::string::npos) << r.out;

    // An index whose slices of one value were swapped (still an index that
    // reads) is refused with every slice it gives.
    writefile(db + "/db4.cpr", readfile(std::string(TOLM_TESTDATA) + "/db/db4.cpr"));
    std::string index = readfile(db + "/db4.idx");
    for (size_t at = 0; (at = index.find(':', at)) != std::string::npos; at++)
        if (index[at + 1] == '+' || index[at + 1] == '-')
            index[at + 1] = index[at + 1] == '+' ? '-' : '+';
    writefile(db + "/db4.idx", index);
    r = run("db info");
    EXPECT_EQ(verdict(r.out, "db4.cpr"), "db4.cpr: matches") << r.out;
    EXPECT_EQ(verdict(r.out, "db4.idx").rfind("db4.idx: DAMAGED, not used", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("db/db4.idx is not used (its SHA-256 differs from db/SHA256SUMS): its slices answer "
                         "unknown"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\ndb4: 0 slices"), std::string::npos) << r.out;
}

TEST_F(DbChecks, EachFileIsReadOnceUntilItIsWrittenAgain)
{
    CommandResult r = run("db info");
    EXPECT_EQ(r.out.find("(remembered"), std::string::npos) << r.out;
    EXPECT_EQ(linecount(readfile(cachefile())), 1 + 2 * static_cast<size_t>(TOLM_TESTDB_PIECES - 1));
    r = run("db info");
    for (int n = 2; n <= TOLM_TESTDB_PIECES; n++)
        for (const char* extension : {".idx", ".cpr"}) {
            std::string name = "db" + std::to_string(n) + extension;
            EXPECT_EQ(verdict(r.out, name), name + ": matches (remembered from an earlier check)") << r.out;
        }

    // Changed in place with its size and time put back, the file is read
    // again: what the cache remembers never passes a damaged file.
    struct timespec was = mtime("db4.cpr");
    damage("db4.cpr");
    setmtime("db4.cpr", was);
    for (int twice = 0; twice < 2; twice++) {
        r = run("db info");
        EXPECT_EQ(verdict(r.out, "db4.cpr").rfind("db4.cpr: DAMAGED, not used", 0), 0u) << r.out;
        EXPECT_EQ(verdict(r.out, "db4.cpr").find("(remembered"), std::string::npos) << r.out;
        EXPECT_EQ(run("db lookup " + shellword(WON)).out, "not covered\n");
    }
    // Built again, it matches, and is remembered so.
    writefile(db + "/db4.cpr", readfile(std::string(TOLM_TESTDATA) + "/db/db4.cpr"));
    r = run("db info");
    EXPECT_EQ(verdict(r.out, "db4.cpr"), "db4.cpr: matches") << r.out;
    r = run("db info");
    EXPECT_EQ(verdict(r.out, "db4.cpr"), "db4.cpr: matches (remembered from an earlier check)") << r.out;

    // One digit of a remembered digest garbled: the file is read again and
    // matches, never DAMAGED.
    std::string cache = readfile(cachefile());
    size_t line = cache.find("/db4.cpr\n");
    ASSERT_NE(line, std::string::npos) << cache;
    size_t start = cache.rfind('\n', line) + 1;
    for (size_t at = start; at < line; at = cache.find(' ', at) + 1)
        if (cache.find(' ', at) - at == 64) {
            cache[at] = cache[at] == '0' ? '1' : '0';
            break;
        }
    writefile(cachefile(), cache);
    r = run("db info");
    EXPECT_EQ(verdict(r.out, "db4.cpr"), "db4.cpr: matches") << r.out;
    EXPECT_EQ(run("db lookup " + shellword(WON)).out, "win\n");
}

TEST_F(DbChecks, NoStateOfTheListOrTheCacheStopsAVerb)
{
    std::string list = readfile(db + "/" + CHECKSUMFILE);
    std::string db4line = list.substr(list.find("  db4.cpr\n") - 64, 64 + 10);
    std::string without = list;
    without.erase(without.find(db4line), db4line.size());
    // The list as `sha256sum ./db*` writes it.
    std::string dotted;
    for (size_t at = 0; at < list.size(); at = list.find('\n', at) + 1)
        dotted += list.substr(at, 66) + "./" + list.substr(at + 66, list.find('\n', at) + 1 - at - 66);
    std::string unchecked = "the endgame database is not checked: db/SHA256SUMS ";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::vector<std::string> says;  // lines of db info
        std::string warning;            // what the verbs say on standard error, "" for nothing
    } cases[] = {
        {"a garbled cache",
         [&] { writefile(cachefile(), "tolm file digests 2\n\x01\xff garbage\n"); },
         {"db4.cpr: matches"},
         ""},
        {"a folder for the cache", [&] { fs::create_directories(cachefile()); }, {"db4.cpr: matches"}, ""},
        {"names written ./NAME", [&] { writefile(db + "/" + CHECKSUMFILE, dotted); }, {"db4.cpr: matches"}, ""},
        {"a bad line in the list",
         [&] { writefile(db + "/" + CHECKSUMFILE, "not a line\n" + list); },
         {"db/SHA256SUMS is refused (line 1 is not a digest and a file name): no file is checked"},
         unchecked + "is refused (line 1 is not a digest and a file name)"},
        {"a file listed twice",
         [&] { writefile(db + "/" + CHECKSUMFILE, list + std::string(64, 'b') + "  db4.cpr\n"); },
         {"db/SHA256SUMS is refused (db4.cpr is listed more than once): no file is checked"},
         unchecked + "is refused (db4.cpr is listed more than once)"},
        {"an empty list",
         [&] { writefile(db + "/" + CHECKSUMFILE, "\n"); },
         {"db/SHA256SUMS is refused (it lists no file): no file is checked"},
         unchecked + "is refused (it lists no file)"},
        {"a list over 1 MB",
         [&] { writefile(db + "/" + CHECKSUMFILE, list + std::string(2 << 20, '\n')); },
         {"db/SHA256SUMS cannot be read (larger than 1 MB): no file is checked"},
         unchecked + "cannot be read (larger than 1 MB)"},
        {"no list", [&] { fs::remove(db + "/" + CHECKSUMFILE); }, {}, unchecked + "is missing (tolm dbgen writes it)"},
        {"a file not listed",
         [&] { writefile(db + "/" + CHECKSUMFILE, without); },
         {"db4.cpr: not listed, not checked", "db4.idx: matches"},
         "db/SHA256SUMS does not list db4.cpr: it is not checked"},
        {"a file listed but missing",
         [&] { writefile(db + "/" + CHECKSUMFILE, list + std::string(64, 'a') + "  db7.idx\n"); },
         {"db7.idx: listed but missing", "db4.cpr: matches"},
         ""},
        {"a FIFO for the list",
         [&] {
             fs::remove(db + "/" + CHECKSUMFILE);
             ASSERT_EQ(mkfifo((db + "/" + CHECKSUMFILE).c_str(), 0644), 0);
         },
         {"db/SHA256SUMS cannot be read (not a regular file): no file is checked"},
         unchecked + "cannot be read (not a regular file)"},
        {"a FIFO for a listed file",
         [&] {
             fs::remove(db + "/db2.cpr");
             ASSERT_EQ(mkfifo((db + "/db2.cpr").c_str(), 0644), 0);
         },
         {"db2.cpr: not used: not a regular file", "db4.cpr: matches"},
         ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder + "/cache");
        fs::remove_all(db);
        install();
        c.make();
        CommandResult r = run("db info");
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        for (const std::string& line : c.says)
            EXPECT_NE(r.out.find("\n" + line + "\n"), std::string::npos) << c.what << ": " << r.out;
        r = run("db lookup " + shellword(WON));
        EXPECT_EQ(r.out, "win\n") << c.what;
        if (c.warning.empty())
            EXPECT_EQ(r.err.find("not checked"), std::string::npos) << c.what << ": " << r.err;
        else
            EXPECT_NE(r.err.find("tolm: " + c.warning + "\n"), std::string::npos) << c.what << ": " << r.err;
    }
}

// Unchecked files answer as if they were sound, a damaged one too: every
// verb that starts the engine says so, on standard error, once.
TEST_F(DbChecks, WhatGoesUncheckedIsSaidByEveryVerbThatStartsTheEngine)
{
    damage("db4.cpr");
    // The damaged file's digest listed after the sound one: neither holds.
    std::string list = readfile(db + "/" + CHECKSUMFILE);
    std::string damaged = sha256file(db + "/db4.cpr");
    writefile(db + "/" + CHECKSUMFILE, list + damaged + "  db4.cpr\n");
    std::string said = "tolm: the endgame database is not checked: db/SHA256SUMS is refused (db4.cpr is listed more "
                       "than once)\n";
    struct Verb {
        std::string args, input;
    } verbs[] = {
        {"db lookup " + shellword(WON), ""},
        {"move " + shellword(WON) + " --time 0.05", ""},
        {"analyze " + shellword(WON) + " --depth 3", ""},
        {"eval " + shellword(WON), ""},
        {"play", "quit\n"},
        {"adapter", "quit\n"},
    };
    for (const Verb& v : verbs) {
        CommandResult r = run(v.args, v.input);
        EXPECT_EQ(r.status, 0) << v.args << ": " << r.err;
        size_t at = r.err.find(said);
        EXPECT_NE(at, std::string::npos) << v.args << ": " << r.err;
        EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << v.args << " said it twice";
    }
    EXPECT_NE(run("db info").out.find("db4.cpr is listed more than once"), std::string::npos);
}

TEST_F(DbChecks, PlaySaysItChecksTheFilesAndWhichItRefused)
{
    damage("db4.cpr");
    std::string checking = "Checking the endgame database against db/SHA256SUMS";
    std::string refused = "db/db4.cpr is damaged (it does not match db/SHA256SUMS): the engine does not use it";
    CommandResult r = run("play", "quit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(checking, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(refused), std::string::npos) << r.out;
    // The second time the sound files' verdicts are remembered; the
    // damaged one is read again, as no verdict but a match is taken from
    // the cache.
    r = run("play", "quit\n");
    EXPECT_EQ(r.out.rfind(checking, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(refused), std::string::npos) << r.out;
    writefile(db + "/db4.cpr", readfile(std::string(TOLM_TESTDATA) + "/db/db4.cpr"));
    run("play", "quit\n");
    r = run("play", "quit\n");
    EXPECT_EQ(r.out.find(checking), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("damaged"), std::string::npos) << r.out;
}

}  // namespace
