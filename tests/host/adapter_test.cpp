// The adapter's side of the line protocol that the match runner and the
// self-play runner need beyond moves on time: depth searches with their
// value, and settings refused when the engine does not take them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

class Adapter : public ::testing::Test {
protected:
    std::string folder, environment;
    void SetUp() override
    {
        folder = scratchfolder();
        ASSERT_FALSE(folder.empty());
        environment = "XDG_CONFIG_HOME=" + shellword(folder + "/config");
    }
    void TearDown() override { fs::remove_all(folder); }

    // The replies to the lines, after the greeting.
    std::vector<std::string> talk(const std::string& lines)
    {
        CommandResult r =
            runtolm("adapter --data " + shellword(TOLM_TESTDATA), "hello\n" + lines + "quit\n", environment);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> replies;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            replies.push_back(line);
        EXPECT_FALSE(replies.empty());
        if (!replies.empty())
            replies.erase(replies.begin());
        return replies;
    }
    std::string analyzed(const std::string& fen, int depth)
    {
        // As the adapter searches, with the engine's own settings.
        CommandResult r = runtolm("analyze " + shellword(fen) + " --depth " + std::to_string(depth) +
                                      " --eval classic --threads 1 --data " + shellword(TOLM_TESTDATA),
                                  "", environment);
        size_t at = r.out.find("\nvalue ");
        size_t pv = r.out.find("\npv ");
        if (at == std::string::npos || pv == std::string::npos)
            return "analyze gave no value: " + r.out;
        std::string value = r.out.substr(at + 7, r.out.find('\n', at + 1) - at - 7);
        std::string first = r.out.substr(pv + 4, r.out.find_first_of(" \n", pv + 4) - pv - 4);
        return first + " value " + value;
    }
};

}  // namespace

// A depth search plays the move of the engine's own analysis at that depth
// and gives its value for the mover, the same as the analyze verb's on a
// fresh table; a won ending is called a win.
TEST_F(Adapter, ADepthSearchGivesTheAnalysisMoveAndValue)
{
    struct Case {
        const char* fen;
        int depth;
    } cases[] = {
        {"B:W21-32:B1-12", 5},
        {"W:W17,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,6,7,8,9,10,11,12,13", 3},
        {"B:W18,21,23-32:B1-10,12,15", 7},
    };
    for (const Case& c : cases) {
        std::vector<std::string> replies =
            talk("newgame\ngo " + std::string(c.fen) + " depth " + std::to_string(c.depth) + "\n");
        ASSERT_EQ(replies.size(), 2u) << c.fen;
        EXPECT_EQ(replies[0], "ok");
        std::istringstream words(replies[1]);
        std::string move, verb, verdict, word;
        words >> verb >> move >> verdict >> word;
        EXPECT_EQ(verb, "move") << replies[1];
        EXPECT_EQ(verdict, "unknown") << replies[1];
        EXPECT_EQ(move + " value " + replies[1].substr(replies[1].rfind(' ') + 1), analyzed(c.fen, c.depth))
            << c.fen << ": " << replies[1];
    }
    std::vector<std::string> won = talk("go W:WK3,K8,21:BK16 depth 5\n");
    ASSERT_EQ(won.size(), 1u);
    EXPECT_NE(won[0].find(" win value "), std::string::npos) << won[0];
    // Two captures from 15 to 31: the reply names the one it plays in full.
    std::vector<std::string> twin = talk("go B:WK11,18,19,26,27,28,30:B3,12,15,17,20 depth 5\n");
    ASSERT_EQ(twin.size(), 1u);
    EXPECT_TRUE(twin[0].rfind("move 15x22x31 ", 0) == 0 || twin[0].rfind("move 15x24x31 ", 0) == 0) << twin[0];
}

// Every move's value: each legal move once (those tolm moves lists), valued
// from the mover's side by a search of it to the depth; a man thrown away is
// valued a man or more below, and a drawn ending all alike.
TEST_F(Adapter, MoveValuesNameEveryLegalMove)
{
    const char* fens[] = {"B:W21-32:B1-12", "W:W18,22:B14", "B:WK26,32:BK1,K3"};
    for (const char* fen : fens) {
        std::vector<std::string> replies = talk("values " + std::string(fen) + " depth 5\n");
        ASSERT_EQ(replies.size(), 1u) << fen;
        std::istringstream words(replies[0]);
        std::string verb, move;
        int value = 0;
        std::vector<std::string> moves;
        words >> verb;
        EXPECT_EQ(verb, "values") << replies[0];
        while (words >> move >> value)
            moves.push_back(move);
        std::sort(moves.begin(), moves.end());
        std::vector<std::string> legal;
        std::istringstream listed(runtolm("moves " + shellword(fen)).out);
        for (std::string line; std::getline(listed, line);)
            legal.push_back(line);
        std::sort(legal.begin(), legal.end());
        EXPECT_EQ(moves, legal) << replies[0];
    }
    EXPECT_EQ(talk("values B:WK26,32:BK1,K3 depth 5\n")[0], "values 3-8 0 1-6 0 3-7 0 1-5 0");
    // 12-16 gives a man away to 20x11 at once: a man or more below 11-15.
    std::vector<std::string> start = talk("values B:W20,21,22,23:B9,10,11,12 depth 5\n");
    ASSERT_EQ(start.size(), 1u);
    auto valueof = [](const std::string& reply, const std::string& move) {
        size_t at = reply.find(" " + move + " ");
        return at == std::string::npos ? -100000 : std::stoi(reply.substr(at + move.size() + 2));
    };
    EXPECT_GE(valueof(start[0], "11-15") - valueof(start[0], "11-16"), 80) << start[0];
    std::vector<std::string> errors =
        talk("values B:W21-32:B1-12 depth 0\nvalues W:W29:B25,K22 depth 3\nvalues B:W21-32:B1-12\n");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind("error the depth", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1], "error the side to move has no move");
    EXPECT_EQ(errors[2], "error values FEN depth D");
}

TEST_F(Adapter, WhatItCannotDoIsAnErrorLine)
{
    std::vector<std::string> replies =
        talk("go B:W21-32:B1-12 depth 0\ngo B:W21-32:B1-12 depth x\ngo W:W29:B25,K22 depth 3\n"
             "set frobnication 3\nset hashsize lots\nset hashsize 16\nset book 2\n");
    ASSERT_EQ(replies.size(), 7u);
    EXPECT_EQ(replies[0].rfind("error the depth", 0), 0u) << replies[0];
    EXPECT_EQ(replies[1].rfind("error the depth", 0), 0u) << replies[1];
    EXPECT_EQ(replies[2], "error the side to move has no move");
    EXPECT_EQ(replies[3], "error the engine has no setting frobnication");
    EXPECT_EQ(replies[4].rfind("error the engine keeps hashsize at ", 0), 0u) << replies[4];
    EXPECT_EQ(replies[5], "ok");
    EXPECT_EQ(replies[6], "ok");
}

// Started at a terminal, the adapter says on standard error what it
// speaks and how to leave, once; on a pipe it says nothing.
TEST_F(Adapter, SaysWhatItSpeaksOnlyToATerminal)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string terminal = ptsname(master);
    // Typed before the adapter reads: the terminal holds the line for it.
    ASSERT_EQ(write(master, "quit\n", 5), 5);
    std::string command = "cd " + shellword(folder) + " && " + environment + " " + shellword(TOLM_COMMAND) +
                          " adapter <" + shellword(terminal) + " >out 2>err";
    EXPECT_EQ(std::system(command.c_str()), 0);
    close(master);
    std::string err = readfile(folder + "/err");
    EXPECT_EQ(err.rfind("tolm adapter: the engine behind the match protocol", 0), 0u) << err;
    EXPECT_NE(err.find("quit or Ctrl-D leaves\n"), std::string::npos) << err;
    EXPECT_EQ(linecount(err), 1u) << err;
    EXPECT_EQ(readfile(folder + "/out"), "");
    CommandResult piped = runtolm("adapter", "quit\n", environment);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}
