// Files that are not files, named where the command reads or writes one: a
// FIFO would make an open wait for ever, a device read without end, a
// rename put a file in its place. Every such name is refused at once with
// a reason, and the command ends (a timeout of a minute tells a hang).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int HUNG = 124;  // timeout's status

class HostileFiles : public InScratchFolder {
protected:
    std::string file(const std::string& name) const { return folder + "/" + name; }
    void fifo(const std::string& name) const
    {
        fs::create_directories(fs::path(file(name)).parent_path());
        ASSERT_EQ(mkfifo(file(name).c_str(), 0600), 0) << name;
    }
    // The command in folder, ended after a minute if it hangs.
    CommandResult run(const std::string& args, const std::string& input = "")
    {
        return runtolmin(folder, args, input, "XDG_CONFIG_HOME=" + shellword(folder + "/config") + " timeout 60");
    }
};

}  // namespace

// The engine's files in the data folder: a FIFO as the book or as a
// database file is no book or no database, and the engine plays on.
TEST_F(HostileFiles, TheEngineTakesOnlyRegularFiles)
{
    for (const char* name : {"engines/book.bin", "db/db2.idx"}) {
        fs::remove_all(file("engines"));
        fs::remove_all(file("db"));
        fifo(name);
        if (std::string(name) == "db/db2.idx")
            fifo("db/db2.cpr");
        CommandResult r = run("--data . move B:W21-32:B1-12 --time 0.05");
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_NE(r.out.find("\nresult "), std::string::npos) << name << ": " << r.out;
        if (std::string(name) == "engines/book.bin") {
            EXPECT_NE(r.err.find("no book (engines/book.bin is not a regular file)"), std::string::npos) << r.err;
        }
    }
    // The library named is a FIFO.
    fifo("engine.so");
    CommandResult r = run("--engine ./engine.so about");
    EXPECT_NE(r.status, HUNG);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
}

// The tools' inputs: the match's openings, a position's PDN file, the
// database checker's files.
TEST_F(HostileFiles, TheToolsReadOnlyRegularFiles)
{
    fifo("deck");
    fifo("game.pdn");
    fifo("db/db2.idx");
    fifo("db/SHA256SUMS");
    std::string library = shellword(TOLM_LIBRARY);
    struct Case {
        std::string args, reason;
    } cases[] = {
        {"match " + library + " " + library + " --openings deck", "cannot read deck: not a regular file"},
        {"match " + library + " " + library + " --openings /dev/zero", "cannot read /dev/zero: not a regular file"},
        {"book build --from deck --depth 1", "cannot read deck: not a regular file"},
        {"show game.pdn", "not a regular file"},
        {"play --from game.pdn", "not a regular file"},
        {"dbverify db", "not a regular file"},
    };
    for (const Case& c : cases) {
        CommandResult r = run(c.args);
        EXPECT_NE(r.status, HUNG) << c.args;
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << ": " << r.err;
    }
}

// The book builder writes its book by a rename: never over a FIFO, a device
// or one of its inputs, and by default into the current folder, not over
// the data folder's book.
TEST_F(HostileFiles, TheBookBuilderReplacesOnlyAFileThatIsNoInput)
{
    fifo("fifo.bin");
    // A device by a link: were it replaced, only the link would go, never
    // the device (as root, a rename over /dev/full itself replaces it).
    fs::create_symlink("/dev/full", file("device.bin"));
    writefile(file("deck.txt"), "11-15 23-19 8-11\n");
    writefile(file("engines/book.bin"), "shipped");
    std::string build = "book build --depth 1 --plies 1 --workers 1 --quiet ";
    struct Case {
        std::string args, reason;
    } cases[] = {
        {build + "--out fifo.bin", "cannot write " + file("fifo.bin") + ": not a regular file"},
        {build + "--out device.bin", "cannot write " + file("device.bin") + ": not a regular file"},
        {build + "--from deck.txt --out deck.txt", "is an input of the build"},
        {build + "--out " + shellword(TOLM_LIBRARY), "is an input of the build"},
    };
    for (const Case& c : cases) {
        CommandResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_EQ(fs::status(file("fifo.bin")).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::symlink_status(file("device.bin")).type(), fs::file_type::symlink);
    EXPECT_EQ(readfile(file("deck.txt")), "11-15 23-19 8-11\n");

    CommandResult r = run("--data . " + build);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readfile(file("engines/book.bin")), "shipped");
    EXPECT_GT(fs::file_size(file("book.bin")), 0u);
}

// A match writes its games and log to files, or to a terminal or a pipe
// someone reads; a FIFO nobody reads is refused, not waited on.
TEST_F(HostileFiles, TheMatchWritesOnlyWhereSomeoneReads)
{
    fifo("games.pdn");
    std::string library = shellword(TOLM_LIBRARY);
    CommandResult r = run("match " + library + " " + library + " --range 1-1 --pdn games.pdn");
    EXPECT_NE(r.status, HUNG);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot write games.pdn: a pipe nobody reads"), std::string::npos) << r.err;

    // With a reader, the games go through the FIFO. The reader is there
    // before the match starts: one started beside it may come too late on a
    // busy machine, when the match rightly finds nobody reading (and the
    // reader then waits for ever).
    int reader = open(file("games.pdn").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    r = run("match " + library + " " + library + " --range 1-1 --time 0.01 --pdn games.pdn");
    EXPECT_EQ(r.status, 0) << r.err;
    // Two games fit in the pipe; the match has closed it, so this ends.
    std::string copy;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
        copy.append(buffer, static_cast<size_t>(n));
    close(reader);
    EXPECT_NE(copy.find("[Event"), copy.rfind("[Event")) << "two games through the FIFO:\n" << copy;
}
