// Child processes talked to by lines: what they say arrives line by line,
// a silent or dead child never holds the parent longer than it chose, and a
// program that cannot run says so.
#include <gtest/gtest.h>

#include <string>

#include "process/childprocess.h"
#include "support/command.h"

namespace {

// Wraps a script as sh -c, so each test states its child's behaviour inline; folder and env keep
// their defaults unless the test sets them before start.
ChildSpawn shell(const std::string& script)
{
    ChildSpawn spawn;
    spawn.argv = {"sh", "-c", script};
    return spawn;
}

TEST(ChildProcess, AnswersLineByLine)
{
    ChildProcess child;
    std::string error, line;
    // The script answers each line with exactly one line, which keeps send and readline in step.
    // At end of input read fails, the loop ends and sh exits with 0.
    ASSERT_TRUE(child.start(shell("while read l; do echo \"got $l\"; done"), &error)) << error;
    // The empty word checks that a blank line still counts as a line: the reply is "got " with
    // nothing after it.
    for (const char* word : {"one", "two words", ""}) {
        ASSERT_TRUE(child.send(word));
        ASSERT_EQ(child.readline(5, &line), ReadStatus::Line);
        EXPECT_EQ(line, std::string("got ") + word);
    }
    // The end of its input ends it.
    EXPECT_EQ(child.finish(5), "exit status 0");
}

TEST(ChildProcess, TwoLinesInOneWriteComeOneAtATime)
{
    ChildProcess child;
    std::string error, line;
    // The sleep keeps the child alive after its two lines, so the third read meets silence and
    // gives Timeout; an exited child would give Closed.
    ASSERT_TRUE(child.start(shell("printf 'a\\nb\\n'; sleep 5"), &error)) << error;
    ASSERT_EQ(child.readline(5, &line), ReadStatus::Line);
    EXPECT_EQ(line, "a");
    ASSERT_EQ(child.readline(5, &line), ReadStatus::Line);
    EXPECT_EQ(line, "b");
    EXPECT_EQ(child.readline(0.05, &line), ReadStatus::Timeout);
}

TEST(ChildProcess, ASilentChildTimesOutAndADeadOneCloses)
{
    ChildProcess silent;
    std::string error, line;
    ASSERT_TRUE(silent.start(shell("sleep 30"), &error)) << error;
    EXPECT_EQ(silent.readline(0.1, &line), ReadStatus::Timeout);
    EXPECT_EQ(silent.stop(), "killed by signal 9 (Killed)");

    ChildProcess dying;
    ASSERT_TRUE(dying.start(shell("echo last; exit 3"), &error)) << error;
    ASSERT_EQ(dying.readline(5, &line), ReadStatus::Line);
    EXPECT_EQ(line, "last");
    // Output written before the exit is delivered first; Closed comes only once it has been read.
    EXPECT_EQ(dying.readline(5, &line), ReadStatus::Closed);
    EXPECT_EQ(dying.finish(5), "exit status 3");
}

TEST(ChildProcess, RunsInItsFolderWithItsEnvironment)
{
    std::string folder = scratchfolder();
    // The -P prints the path with symbolic links resolved, so the comparison below needs
    // scratchfolder to return a resolved path.
    ChildSpawn spawn = shell("pwd -P; echo \"$TOLM_CHILD_TEST\"");
    spawn.folder = folder;
    spawn.env = {"TOLM_CHILD_TEST=seen"};
    ChildProcess child;
    std::string error, line;
    ASSERT_TRUE(child.start(spawn, &error)) << error;
    ASSERT_EQ(child.readline(5, &line), ReadStatus::Line);
    EXPECT_EQ(line, folder);
    ASSERT_EQ(child.readline(5, &line), ReadStatus::Line);
    EXPECT_EQ(line, "seen");
}

TEST(ChildProcess, AProgramThatCannotRunSaysSo)
{
    ChildProcess child;
    ChildSpawn spawn;
    spawn.argv = {scratchfolder() + "/none/program"};
    std::string error, line;
    // A true result from start does not prove that the program runs: the failure arrives as a line
    // of output, then as status 127.
    ASSERT_TRUE(child.start(spawn, &error)) << error;
    ASSERT_EQ(child.readline(5, &line), ReadStatus::Line);
    EXPECT_EQ(line, "cannot execute the engine");
    EXPECT_EQ(child.finish(5), "exit status 127");
}

}  // namespace
