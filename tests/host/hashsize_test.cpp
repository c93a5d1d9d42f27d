// tolm sizes the engine's table from the saved setting, as a game program
// does: the memory a move request holds follows "config set hashsize".
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/command.h"

namespace {

// The peak resident memory of one run of the command, in KB: measured in a
// child process of our own, so that no other run counts.
long peakkb(const std::string& args, const std::string& environment)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        runtolm(args, "", environment);
        struct rusage usage {};
        getrusage(RUSAGE_CHILDREN, &usage);
        long kb = usage.ru_maxrss;
        ssize_t written = write(fds[1], &kb, sizeof kb);
        _exit(written == sizeof kb ? 0 : 1);
    }
    close(fds[1]);
    long kb = -1;
    if (read(fds[0], &kb, sizeof kb) != sizeof kb)
        kb = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return kb;
}

}  // namespace

TEST(HashSize, TheSavedSizeIsTheTableTheEngineUses)
{
    char name[] = "/tmp/tolm-hashsize-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string env = "XDG_CONFIG_HOME=" + shellword(name);
    long sizes[2];
    int mb[2] = {1, 300};
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(runtolm("config set hashsize " + std::to_string(mb[i]), "", env).status, 0);
        sizes[i] = peakkb("move B:W21-32:B1-12 --time 0.01", env);
        ASSERT_GT(sizes[i], 0);
    }
    // The 300 MB table is written once when it is made, so all of it is
    // resident; the 1 MB one leaves the process small.
    EXPECT_GT(sizes[1] - sizes[0], 250 * 1024) << sizes[0] << " KB against " << sizes[1] << " KB";
    EXPECT_LT(sizes[0], 100 * 1024) << sizes[0] << " KB";
    std::filesystem::remove_all(name);
}
