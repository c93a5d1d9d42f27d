// The book that ships in engines/: what it holds must be reachable,
// playable, and deep enough past every opening of the deck.
#include <gtest/gtest.h>

#include <set>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "book/bookformat.h"
#include "notation/fen.h"
#include "notation/openings.h"

namespace {

// Loads the shipped book from the source tree into a vector, anew for each test that declares one.
// The constructor sets up the bit count and key tables before any lookup; find then computes the
// global keys and returns a pointer into the vector, valid while this object lives, or null.
struct ShippedBook {
    std::vector<BookEntry> table;
    ShippedBook()
    {
        initbitcount();
        inithashkeys();
        BookEntry* entries = nullptr;
        int count = 0;
        char why[256];
        std::string path = std::string(TOLM_SOURCE_DIR) + "/" + BOOKFILE;
        EXPECT_EQ(readbookfile(path.c_str(), &entries, &count, why, sizeof why), 1) << why;
        table.assign(entries, entries + count);
        delete[] entries;
    }
    const BookEntry* find(const Position& p, int colour) const
    {
        computehashkeys(p);
        int slot = findbookslot(table.data(), static_cast<int>(table.size()), hashkey, hashlock, booksideof(colour));
        return slot < 0 ? nullptr : &table[static_cast<size_t>(slot)];
    }
};

}  // namespace

TEST(ShippedBook, LastsSixPliesPastEveryOpeningOnItsMainLine)
{
    ShippedBook book;
    std::vector<Opening> deck;
    std::string error;
    ASSERT_TRUE(readopenings(std::string(TOLM_SOURCE_DIR) + "/openings/three-move.txt", &deck, &error)) << error;
    ASSERT_EQ(deck.size(), 156u);
    for (const Opening& o : deck) {
        Position p = o.position;
        int colour = o.colour;
        // Follows the stored move from each opening for six plies, so positions at plies 0 to 5
        // must all have an entry; the position after the sixth move is not looked up.
        for (int ply = 0; ply < 6; ply++) {
            const BookEntry* e = book.find(p, colour);
            ASSERT_NE(e, nullptr) << o.name << ", ply " << ply << ": " << formatfen(p, colour);
            Move list[MAXMOVES];
            int n = legalmoves(p, colour, list);
            ASSERT_LT(bookmoveindex(e->info), n) << o.name;
            domove(p, list[bookmoveindex(e->info)]);
            colour ^= 3;
        }
    }
}

// Every record is a position reached from the start through legal moves
// (any move for the first three plies, where the deck's openings lie, then
// through positions of the book), and names one of its legal moves.
TEST(ShippedBook, HoldsOnlyReachablePositionsWithLegalMoves)
{
    ShippedBook book;
    long records = 0;
    // Slot 0 is left out of the count, and a slot whose lock and info are both zero counts as
    // empty.
    for (size_t i = 1; i < book.table.size(); i++)
        records += book.table[i].lock != 0 || book.table[i].info != 0;
    Position start;
    int colour;
    std::string error;
    ASSERT_TRUE(parsefen(STARTFEN, &start, &colour, &error));
    // Positions are told apart by their text and the side to move, so one reached by several move
    // orders is expanded and counted once.
    std::set<std::pair<std::string, int>> seen{{formatfen(start, colour), colour}};
    std::vector<std::pair<Position, int>> level{{start, colour}};
    long found = 0;
    // Going level by level meets each position first at its lowest ply, which decides whether it
    // may be expanded without an entry. The walk ends when a level adds no new position.
    for (int ply = 0; !level.empty(); ply++) {
        std::vector<std::pair<Position, int>> next;
        for (const auto& [p, c] : level) {
            const BookEntry* e = book.find(p, c);
            Move list[MAXMOVES];
            int n = legalmoves(p, c, list);
            if (e) {
                found++;
                EXPECT_LT(bookmoveindex(e->info), n) << formatfen(p, c);
                EXPECT_GT(bookdepth(e->info), 0);
            } else if (ply >= 3) {
                continue;
            }
            for (int i = 0; i < n; i++) {
                Position q = p;
                domove(q, list[i]);
                if (seen.insert({formatfen(q, c ^ 3), c ^ 3}).second)
                    next.push_back({q, c ^ 3});
            }
        }
        level = next;
    }
    // A record that no walked line reaches would leave found below records.
    EXPECT_EQ(found, records);
    EXPECT_GT(records, 1000);
}
