// The files of openings: a deck of move lines or FENs, or a PDN file, told
// apart by their first line; an opening no game can be played from is
// refused with its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "notation/fen.h"
#include "notation/openings.h"
#include "support/command.h"
#include "support/files.h"

TEST(Openings, AFileIsReadAsWhatItsFirstLineSaysAndUnplayableOpeningsAreRefused)
{
    std::string folder = scratchfolder();
    ASSERT_FALSE(folder.empty());
    const std::string pdn = "[Event \"a\"]\n\n1. 11-15 *\n";
    struct Case {
        std::string text;
        std::vector<std::string> fens;  // the openings read; none when refused
        std::string refusal;            // a part of the reason
    } cases[] = {
        // A '[' in a comment or after the moves keeps a deck a deck.
        {"# the openings [of the club]\n11-15 23-19\n",
         {"B:W19,21,22,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,12,15"},
         ""},
        {"\n  # [x]\nB:W21-32:B1-12\n", {"B:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12"}, ""},
        {"# games\n" + pdn, {"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,12,15"}, ""},
        // A side without pieces, in a FEN line or at the end of a game.
        {"11-15\nW:W21-32:B\n", {}, "line 2: black has no pieces"},
        {"B:W:B1-12\n", {}, "line 1: white has no pieces"},
        {pdn + "\n[Event \"b\"]\n[SetUp \"1\"]\n[FEN \"B:W14:B9\"]\n\n1. 9x18 *\n", {}, "game 2: white has no pieces"},
    };
    for (const Case& c : cases) {
        writefile(folder + "/deck", c.text);
        std::vector<Opening> openings;
        std::string error;
        bool read = readopenings(folder + "/deck", &openings, &error);
        EXPECT_EQ(read, c.refusal.empty()) << c.text << error;
        if (!read) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.text << ": " << error;
            continue;
        }
        std::vector<std::string> fens;
        for (const Opening& o : openings)
            fens.push_back(formatfen(o.position, o.colour));
        EXPECT_EQ(fens, c.fens) << c.text;
    }
    std::filesystem::remove_all(folder);
}
