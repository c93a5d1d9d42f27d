// tolm match as a user runs it: finding the engines, refusing what cannot
// be played, and keeping what it can when a file cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

class MatchVerb : public InScratchFolder {
protected:
    // A short match of two engines in the test's folder.
    CommandResult match(const std::string& a, const std::string& b, const std::string& more = "")
    {
        return runtolmin(folder,
                         "match " + shellword(a) + " " + shellword(b) + " --range 1-1 --time 0.01 --quiet " + more);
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
    // The README's example against the last commit's engine, before make
    // match has built it: what builds it.
    none = match("build-base/build/libtolm.so", MOCK + " first");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no engine build-base/build/libtolm.so (make match builds the last commit's engine in "
                            "build-base/)"),
              std::string::npos)
        << none.err;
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

// What cannot be played is refused in one line before a game starts: a
// time a move the protocol cannot send, a data folder no engine could
// enter, files that cannot be read (a looping link made the runner abort
// with an uncaught filesystem error).
TEST_F(MatchVerb, RefusesWhatCannotBePlayedInOneLine)
{
    fs::create_symlink("loop", folder + "/loop");
    struct Case {
        std::string before, after;  // around the verb
        int status;
        const char* says;
    } cases[] = {
        {"", "--time 0.0005", 2, "--time takes at least 0.001 seconds"},
        {"", "--time 0.0009999", 2, "--time"},
        {"--data loop", "", 2, "cannot enter the data folder"},
        {"--data no/such/folder", "", 2, "cannot enter the data folder"},
        {"", "--a-data loop", 2, "cannot enter the data folder"},
        {"", "--b-data no/such/folder", 2, "cannot enter the data folder"},
        {"", "--openings loop", 2, "loop"},
        {"", "--openings loop/deck.txt", 2, "loop/deck.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + " " + c.after);
        CommandResult r = runtolmin(folder, c.before + " match " + shellword(MOCK + " first") + " " +
                                                shellword(MOCK + " first") + " --range 1-1 --quiet " + c.after);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(linecount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.find("filesystem error"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(folder + "/match.pdn"));
    }
    // A millisecond is enough.
    CommandResult ok = runtolmin(folder, "match " + shellword(MOCK + " first") + " " + shellword(MOCK + " first") +
                                             " --range 1-1 --quiet --time 0.001 --maxmoves 3");
    EXPECT_EQ(ok.status, 0) << ok.err;
}

// A games file or log that cannot take what is written (a pipe whose
// reader left after the first text) ends the match with the reason and
// status 1, and what it would have held is kept in a file of the folder the
// match was started from, which the message names.
TEST_F(MatchVerb, AFileThatCannotBeWrittenEndsTheMatchAndKeepsItsContent)
{
    struct Case {
        const char* option;
        const char* b;  // engine B: slow enough for the games to end one by one, or faulty
        const char* suffix;
        const char* kept;  // in the file kept
    } cases[] = {
        {"--pdn", " slow 1 0.02", ".pdn", "[Round \"1\"]"},
        {"--log", " crash", ".log", "crash by Mock crash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::string fifo = folder + "/out" + c.suffix;
        std::thread reader = readeronce(fifo);
        CommandResult r =
            runtolmin(folder, "match " + shellword(MOCK + " first") + " " + shellword(MOCK + c.b) +
                                  " --range 1-5 --time 0.01 --maxmoves 3 --quiet " + c.option + " " + shellword(fifo));
        reader.join();
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot write " + fifo + ": Broken pipe"), std::string::npos) << r.err;
        EXPECT_EQ(linecount(r.err), 1u) << r.err;
        size_t at = r.err.find(" kept in ");
        ASSERT_NE(at, std::string::npos) << r.err;
        std::string kept = r.err.substr(at + 9);
        kept.erase(kept.find_last_not_of("\n") + 1);
        EXPECT_EQ(fs::path(kept).parent_path(), fs::canonical(folder)) << kept;
        EXPECT_EQ(fs::path(kept).extension(), c.suffix);
        EXPECT_NE(readfile(kept).find(c.kept), std::string::npos) << readfile(kept);
        fs::remove(kept);
    }
}
