// The verbs that play and analyse search with the network and up to four
// threads unless told otherwise, for that command only: what each says it
// searches with, what its report shows, the fallback where no network
// loads, and the settings file a game program reads, untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "process/processors.h"
#include "support/command.h"
#include "support/configfolder.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* START = "B:W21-32:B1-12";

// The count a command takes by default here.
std::string bestthreads()
{
    int n = std::min(4, usableprocessors());
    return std::to_string(n) + (n == 1 ? " thread" : " threads");
}

class SearchDefaults : public InScratchFolder {
protected:
    std::string config, env, settings;

    void SetUp() override
    {
        InScratchFolder::SetUp();
        writefile(folder + "/engines/tolm.net",
                  readfile(std::string(TOLM_SOURCE_DIR) + "/tests/net/fixture/small.net"));
        config = newconfigfolder();
        env = "XDG_CONFIG_HOME=" + shellword(config);
        // The settings a game program saved: the hand-written evaluation
        // and one thread, as the engine's own defaults are.
        ASSERT_EQ(run("config set hashsize 16").status, 0);
        settings = readfile(storefile(config));
        ASSERT_NE(settings.find("\nEval=0\n"), std::string::npos) << settings;
        ASSERT_NE(settings.find("\nThreads=1\n"), std::string::npos) << settings;
    }
    void TearDown() override
    {
        EXPECT_EQ(readfile(storefile(config)), settings) << "the settings file changed";
        InScratchFolder::TearDown();
    }
    CommandResult run(const std::string& arguments, const std::string& input = "")
    {
        return runtolmin(folder, arguments, input, env);
    }
};

}  // namespace

// move and analyze say on standard error what they search with, the report
// line names the evaluation; --eval and --threads choose for the command.
TEST_F(SearchDefaults, MoveAndAnalyzeSearchWithTheNetworkAndFourThreadsUnlessTold)
{
    struct Case {
        std::string options;
        std::string said;
        const char* eval;  // in the report line
    } cases[] = {
        {"", "eval net and " + bestthreads(), "net"},
        {"--threads 1", "eval net and 1 thread", "net"},
        {"--eval classic", "eval classic and " + bestthreads(), "classic"},
        {"--eval spec --threads 1", "eval classic and 1 thread", "classic"},
        {"--eval net --threads 2", "eval net and 2 threads", "net"},
    };
    for (const Case& c : cases) {
        for (std::string verb : {"move --time 0.05", "analyze --depth 5"}) {
            CommandResult r = run(verb + " " + START + " " + c.options);
            std::string what = verb + " " + c.options;
            ASSERT_EQ(r.status, 0) << what << ": " << r.err;
            EXPECT_EQ(r.err, "tolm: searching with " + c.said + "\n") << what;
            std::string report = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
            EXPECT_NE(report.find(std::string("  eval ") + c.eval + "  "), std::string::npos) << what << ": " << r.out;
        }
    }
}

// The game in the terminal says it before the first board, and its hint
// searches the same way.
TEST_F(SearchDefaults, PlaySaysWhatItSearchesWithBeforeTheGame)
{
    struct Case {
        const char* options;
        std::string said;
    } cases[] = {
        {"", "eval net and " + bestthreads()},
        {"--eval classic --threads 1", "eval classic and 1 thread"},
        {"--threads 2", "eval net and 2 threads"},
    };
    for (const Case& c : cases) {
        CommandResult r = run(std::string("play --time 0.05 ") + c.options, "hint\nquit\nno\n");
        ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.options;
        size_t said = r.out.find("\nSearching with " + c.said + ".\n");
        EXPECT_NE(said, std::string::npos) << c.options << ":\n" << r.out;
        EXPECT_LT(said, r.out.find("your move")) << r.out;
        EXPECT_NE(r.out.find("): hint: "), std::string::npos) << r.out;
    }
}

// Without a network the default keeps the hand-written evaluation and says
// so in one line; --eval net asked for by name is refused instead.
TEST_F(SearchDefaults, WithoutANetworkTheDefaultFallsBackAndSaysWhy)
{
    fs::remove(folder + "/engines/tolm.net");
    const std::string notice =
        "tolm: eval net was asked for, but classic is in use: no network (engines/tolm.net: no such file)\n";
    for (const char* verb : {"move --time 0.05", "analyze --depth 5"}) {
        CommandResult r = run(std::string(verb) + " " + START);
        ASSERT_EQ(r.status, 0) << verb << ": " << r.err;
        EXPECT_EQ(r.err, notice + "tolm: searching with eval classic and " + bestthreads() + "\n") << verb;
        EXPECT_NE(r.out.find("  eval classic  "), std::string::npos) << r.out;
        r = run(std::string(verb) + " " + START + " --eval classic");
        EXPECT_EQ(r.err, "tolm: searching with eval classic and " + bestthreads() + "\n") << verb;
        r = run(std::string(verb) + " " + START + " --eval net");
        EXPECT_EQ(r.status, 1) << verb;
        EXPECT_EQ(r.out, "") << verb;
        EXPECT_EQ(r.err, "tolm: --eval net: no network (engines/tolm.net: no such file)\n") << verb;
    }
    CommandResult r = run("play --time 0.05", "quit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, notice);
    EXPECT_NE(r.out.find("\nSearching with eval classic and " + bestthreads() + ".\n"), std::string::npos) << r.out;
}

// The saved settings still decide where the command's defaults do not
// reach: tolm config shows them, and a thread count beyond the processors
// is refused before anything is searched.
TEST_F(SearchDefaults, TheSavedSettingsStayTheOnesConfigShows)
{
    ASSERT_EQ(run(std::string("move --time 0.05 ") + START).status, 0);
    CommandResult r = run("config");
    EXPECT_NE(r.out.find("\neval classic\nthreads 1\n"), std::string::npos) << r.out;
    r = run(std::string("move ") + START + " --threads " + std::to_string(usableprocessors() + 1));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("takes a whole number from 1 to " + std::to_string(usableprocessors())), std::string::npos)
        << r.err;
    EXPECT_EQ(linecount(r.err), 1u) << r.err;
}

// An engine without settings for one command keeps its own: no start line,
// and --eval or --threads are refused with the reason.
TEST(SearchDefaultsOfAnotherEngine, KeepItsOwnSettingsAndRefuseTheOptions)
{
    std::string engine = " --engine " + shellword(TOLM_MOCKLIBRARY) + " ";
    CommandResult r = runtolm(engine + "move " + START);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\nresult unknown\nmock: "), std::string::npos) << r.out;
    for (const char* option : {"--threads 2", "--eval classic"}) {
        r = runtolm(engine + "move " + START + " " + option);
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.err, "tolm: the engine takes no evaluation or thread count for one command, only saved settings "
                         "(tolm config)\n")
            << option;
    }
}
