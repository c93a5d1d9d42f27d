// The book in play, each case in a new process of its own as a host's load
// of the engine: the start-up reads the book from the working directory,
// getmove plays the book's move without searching, and a position the book
// lacks is searched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "board/hashkeys.h"
#include "book/bookgen.h"
#include "bookfiles.h"
#include "interface/boardcells.h"
#include "interface/enginecommand.h"
#include "interface/getmove.h"
#include "interface/initengine.h"
#include "interface/parseposition.h"
#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "support/positions.h"
#include "support/reference.h"

namespace {

struct Checks {
    std::string failures;
    void expect(bool ok, const std::string& what)
    {
        if (!ok)
            failures += what + "\n";
    }
};

// Runs body in a new process started in folder, where the engine has not
// started yet.
void innewload(const std::string& folder, const std::function<void(Checks&)>& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Checks checks;
            if (chdir(folder.c_str()) != 0)
                checks.expect(false, "cannot enter " + folder);
            checks.expect(!enginestarted, "a new load has no engine started");
            body(checks);
            std::fputs(checks.failures.c_str(), stderr);
            std::exit(checks.failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

bool islegal(const Position& before, int colour, const Position& later)
{
    for (const Position& q : reference::successors(before, colour))
        if (sameposition(q, later))
            return true;
    return false;
}

std::string command(const char* text)
{
    char reply[TEXTSIZE] = "";
    enginecommand(text, reply);
    return reply;
}

TEST(BookPlay, GetMovePlaysTheBooksMoveAndSearchesWhatTheBookLacks)
{
    // The start position with its third move, found by the start-up. The
    // keys need only the key tables: the engine starts in the new load.
    inithashkeys();
    int slots = 0;
    std::string file = layout({recordof(startposition(), BLACK, 2, 6, 11)}, &slots);
    std::string folder = bookfolder(file);
    innewload(folder, [&](Checks& c) {
        const Position start = startposition();
        int board[8][8] = {};
        writeboard(start, board);
        char str[TEXTSIZE] = "";
        int playnow = 0;
        getmove(board, BLACK, 5.0, str, &playnow, TOLM_NEWGAME);
        c.expect(enginestarted, "getmove started the engine");
        c.expect(usebook == 3, "the default setting plays the stored move");
        Move third = movesof(start, BLACK)[2];
        Position played = readcells(board);
        c.expect(sameposition(played, after(start, third)), "the stored move is played");
        std::string expected = "book move: " + textof(third, start, BLACK) + " v 6 d 11";
        c.expect(std::string(str) == expected, std::string("book text: ") + str + ", not " + expected);
        c.expect(command("bookinfo") == "book: " + std::to_string(slots) + " slots",
                 "bookinfo: " + command("bookinfo"));

        // White's reply is not in the book: searched.
        std::strcpy(str, "");
        getmove(board, WHITE, 0.05, str, &playnow, 0);
        Position reply = readcells(board);
        c.expect(islegal(played, WHITE, reply), "a legal reply");
        c.expect(std::strncmp(str, "depth ", 6) == 0, std::string("a search's report line: ") + str);
    });
}

TEST(BookPlay, BooklookupNamesTheBooksMovesAndAnAnalysisSearchesBookAndForcedPositions)
{
    inithashkeys();
    std::string file = layout({recordof(startposition(), BLACK, 2, 6, 11)});
    std::string folder = bookfolder(file);
    innewload(folder, [&](Checks& c) {
        const Position start = startposition();
        Move third = movesof(start, BLACK)[2];
        std::string expected = "book move: " + textof(third, start, BLACK) + " v 6 d 11";
        std::string answer = command("booklookup B:W21-32:B1-12");
        c.expect(answer == expected, "booklookup: " + answer + ", not " + expected);
        c.expect(enginestarted, "booklookup started the engine");
        // Whatever the setting: the page asks it of an analysis.
        usebook = 0;
        c.expect(command("booklookup B:W21-32:B1-12") == expected, "booklookup with the book off");
        usebook = 3;
        std::string other = command("booklookup W:W21-32:B1-12");
        c.expect(other == "not in the book", "the other side to move: " + other);
        char reply[TEXTSIZE] = "";
        c.expect(enginecommand("booklookup B:W21-32:B1-33", reply) == 0 && std::string(reply) == "not a position",
                 std::string("a bad position: ") + reply);

        // An analysis searches the book's position.
        int board[8][8] = {};
        writeboard(start, board);
        char str[TEXTSIZE] = "";
        int playnow = 0;
        getmove(board, BLACK, 0.05, str, &playnow, TOLM_NEWGAME | TOLM_ANALYSIS);
        c.expect(std::strncmp(str, "depth ", 6) == 0, std::string("a search's report line: ") + str);
        c.expect(islegal(start, BLACK, readcells(board)), "a legal move");
        // And a forced move (15x22 after 11-15 22-18) is searched beyond
        // the short search that a move request gives it.
        Position forced;
        int colour;
        c.expect(parsepositionstrict("B:W18,21,23-32:B1-10,12,15", &forced, &colour), "the forced position");
        for (int flags : {TOLM_NEWGAME, TOLM_NEWGAME | TOLM_ANALYSIS}) {
            writeboard(forced, board);
            getmove(board, BLACK, 1.0, str, &playnow, flags);
            int depth = 0;
            std::sscanf(str, "depth %d/", &depth);
            bool deeper = depth > 3;
            c.expect(deeper == ((flags & TOLM_ANALYSIS) != 0), std::string("the forced move's search: ") + str);
        }
    });
}

TEST(BookPlay, BooklookupWithoutABookSaysWhy)
{
    std::string folder = newfolder();
    innewload(folder, [&](Checks& c) {
        std::string answer = command("booklookup B:W21-32:B1-12");
        c.expect(answer == "no book (no engines/book.bin)", "booklookup: " + answer);
    });
}

TEST(BookPlay, BookgenStartsTheEngineWithoutABook)
{
    std::string folder = newfolder();
    innewload(folder, [&](Checks& c) {
        TolmPosition p{0x00000FFF, 0, 0xFFF00000, 0};
        int values[MAXMOVES];
        ::testing::internal::CaptureStdout();
        bookgen(&p, BLACK, nullptr, values, 1, 1, 1000);
        ::testing::internal::GetCapturedStdout();
        c.expect(enginestarted, "bookgen started the engine");
        std::string info = command("bookinfo");
        c.expect(info == "no book (no engines/book.bin)", "bookinfo: " + info);
    });
}

}  // namespace
