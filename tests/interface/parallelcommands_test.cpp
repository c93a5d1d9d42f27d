// A host may send "set threads" and "get threads" from one thread while
// another starts the engine or searches: no count is lost, the count in
// force is answered, and the thread-sanitizer build (which runs these, as
// every test named Parallel) finds no race. Each case runs in a new
// process of its own, where the engine has not started yet.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "interface/enginecommand.h"
#include "interface/getmove.h"
#include "interface/hostboard.h"
#include "interface/initengine.h"
#include "interface/textbuffer.h"
#include "platform/threads.h"
#include "search/searchthreads.h"
#include "support/configfolder.h"
#include "support/positions.h"

namespace {

std::string command(const std::string& text)
{
    char reply[TOLM_REPLYSIZE] = "";
    enginecommand(text.c_str(), reply);
    return reply;
}

// Runs body in a new process with its settings in a folder of its own; it
// fails on what body says is wrong, and on any report of the sanitizer.
void innewload(const std::function<std::string()>& body)
{
    std::string folder = newconfigfolder();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
            std::string wrong = body();
            std::fputs(wrong.c_str(), stderr);
            std::exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Counts of one and two, set and read in turn while other work runs, the
// last set being two.
void askinturn(const std::atomic<bool>& running)
{
    for (int i = 0; running || i < 40; i++) {
        command(i % 2 == 0 ? "set threads 1" : "set threads 2");
        command("get threads");
    }
    command("set threads 2");
}

TEST(ParallelCommands, ACountSentDuringTheStartUpIsKept)
{
    if (processorcount() < 2)
        GTEST_SKIP() << "one processor: no second thread to ask for";
    innewload([] {
        std::atomic<bool> starting{true};
        std::thread starter([&] {
            command("name");
            starting = false;
        });
        askinturn(starting);
        starter.join();
        std::string wrong;
        if (!enginestarted)
            wrong += "the engine did not start\n";
        if (command("get threads") != "2" || searchthreadcount != 2)
            wrong += "the last count asked for was lost: get threads says " + command("get threads") + ", " +
                     std::to_string(searchthreadcount) + " threads run\n";
        return wrong;
    });
}

TEST(ParallelCommands, ACountSentDuringSearchesIsAppliedBetweenThem)
{
    if (processorcount() < 2)
        GTEST_SKIP() << "one processor: no second thread to ask for";
    innewload([] {
        command("name");
        std::atomic<bool> searching{true};
        std::thread searcher([&] {
            for (int i = 0; i < 12; i++) {
                int board[8][8];
                positiontoboard(startposition(), board);
                char text[TOLM_TEXTSIZE] = "";
                int playnow = 0;
                getmove(board, BLACK, 0.02, text, &playnow, TOLM_NEWGAME);
            }
            searching = false;
        });
        askinturn(searching);
        searcher.join();
        // A count deferred by the last search is applied by the next.
        int board[8][8];
        positiontoboard(startposition(), board);
        char text[TOLM_TEXTSIZE] = "";
        int playnow = 0;
        getmove(board, BLACK, 0.02, text, &playnow, TOLM_NEWGAME);
        std::string wrong;
        if (command("get threads") != "2" || searchthreadcount != 2)
            wrong += "get threads says " + command("get threads") + ", " + std::to_string(searchthreadcount) +
                     " threads run, not the 2 asked for last\n";
        return wrong;
    });
}

}  // namespace
