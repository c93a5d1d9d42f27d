// A game rewritten in its place in a file of games: the games around it
// stay as they were, whatever its new length; a file that no longer holds
// the old bytes there gets the game added after its games.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/gamewriter.h"
#include "support/command.h"
#include "support/files.h"

TEST(GameWriter, RewritesAGameInItsPlaceAndKeepsTheRest)
{
    std::string folder = scratchfolder();
    ASSERT_FALSE(folder.empty());
    std::string path = folder + "/games.pdn";
    const std::string before = "[Event \"a\"]\n\n1. 9-14 *\n\n";
    const std::string old = "[Event \"b\"]\n\n1. 11-15 *\n\n";
    std::string longrest;
    for (int i = 0; i < 700; i++)
        longrest += "[Event \"c" + std::to_string(i) + "\"]\n\n1. 10-14 *\n\n";  // past one 4096-byte block
    struct Case {
        std::string rest, text;
    } cases[] = {
        {"[Event \"c\"]\n\n1. 10-14 *\n", "[Event \"b\"]\n[Date \"today\"]\n\n1. 11-15 23-19 *\n\n"},  // longer
        {"[Event \"c\"]\n\n1. 10-14 *\n", "[Event \"b\"]\n\n*\n\n"},                                   // shorter
        {"[Event \"c\"]\n\n1. 10-14 *\n", "[Event \"B\"]\n\n1. 11-16 *\n\n"},  // the same length
        {longrest, "[Event \"b\"]\n[Date \"today\"]\n\n1. 11-15 23-19 *\n\n"},
        {longrest, "*\n\n"},
        {"", "[Event \"b\"]\n\n1. 11-15 23-19 8-11 *\n\n"},  // the last game
    };
    for (const Case& c : cases) {
        writefile(path, before + old + c.rest);
        long at = writegame(path.c_str(), static_cast<long>(before.size()), old.data(), old.size(), c.text.data(),
                            c.text.size());
        EXPECT_EQ(at, static_cast<long>(before.size()));
        EXPECT_EQ(readfile(path), before + c.text + c.rest) << c.text;
    }
    // Someone else changed the game meanwhile: nothing is cut, the game goes
    // after the others.
    const std::string changed = "[Event \"x\"]\n\n1. 11-15 *\n\n";
    writefile(path, before + changed);
    std::string text = "[Event \"b\"]\n\n1. 11-15 23-19 *\n\n";
    EXPECT_EQ(
        writegame(path.c_str(), static_cast<long>(before.size()), old.data(), old.size(), text.data(), text.size()),
        static_cast<long>(before.size() + changed.size()));
    EXPECT_EQ(readfile(path), before + changed + text);
    std::filesystem::remove_all(folder);
}
