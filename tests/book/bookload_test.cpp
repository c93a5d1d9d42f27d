// Loading the book file: every record the writer placed is read back whole,
// a record is found only for its own side to move, and a file that is not a
// whole book leaves the engine without one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/hashkeys.h"
#include "book/book.h"
#include "bookfiles.h"
#include "interface/enginecommand.h"
#include "interface/textbuffer.h"
#include "support/positions.h"

namespace {

class BookLoad : public ::testing::Test {
protected:
    void SetUp() override { startengine(); }
};

std::string bookinfoanswer()
{
    char reply[TEXTSIZE] = "";
    EXPECT_EQ(enginecommand("bookinfo", reply), 1);
    return reply;
}

// Each record is found in the loaded table, with every field as written.
void expectreadback(const std::vector<BookRecord>& records, int slots)
{
    ASSERT_NE(booktable, nullptr);
    ASSERT_EQ(bookcount, slots);
    for (const BookRecord& r : records) {
        int side = bookside(r.entry.info);
        int slot = findbookslot(booktable, bookcount, r.key, r.entry.lock, side);
        ASSERT_GE(slot, 0) << "lock " << r.entry.lock;
        const BookEntry& e = booktable[slot];
        EXPECT_EQ(e.lock, r.entry.lock);
        EXPECT_EQ(bookmoveindex(e.info), bookmoveindex(r.entry.info));
        EXPECT_EQ(bookvalue(e.info), bookvalue(r.entry.info));
        EXPECT_EQ(bookside(e.info), side);
        EXPECT_EQ(bookdepth(e.info), bookdepth(r.entry.info));
    }
}

// Fields at both ends of their ranges, negative values among them.
std::vector<BookRecord> records(uint32_t seed, int count, bool onekey)
{
    const int values[] = {-2048, -2000, -1, 0, 1, 37, 2000, 2047};
    const int depths[] = {0, 1, 9, 511, 1023};
    std::mt19937 rng(seed);
    std::vector<BookRecord> out;
    uint32_t key = rng();
    for (int i = 0; i < count; i++) {
        uint32_t lock = 1000 + 7919 * static_cast<uint32_t>(i);  // no lock the filler could take
        out.push_back(BookRecord{onekey ? key : static_cast<uint32_t>(rng()),
                                 BookEntry{lock, bookinfo(i % 64, values[i % 8], i % 2, depths[i % 5])}});
    }
    return out;
}

TEST_F(BookLoad, EveryRecordTheWriterPlacesIsReadBack)
{
    struct Case {
        const char* name;
        int count;
        bool onekey;
    };
    const Case cases[] = {
        {"fewer slots than the probe window", 5, false},
        {"one record", 1, false},
        {"a window filled to its 64th slot", 64, true},
        {"a table of hundreds of slots", 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BookRecord> r = records(17 + c.count, c.count, c.onekey);
        int slots = 0;
        std::string file = layout(r, &slots);
        std::string text = "untouched";
        installbook(file, &text);
        ASSERT_NO_FATAL_FAILURE(expectreadback(r, slots));
        EXPECT_EQ(text, "") << "a book loaded writes no reason";
        EXPECT_EQ(bookinfoanswer(), "book: " + std::to_string(slots) + " slots");
    }
    // One more record with the same key has no slot left in the window.
    std::string file, error;
    int slots = 0;
    EXPECT_FALSE(layoutbook(records(3, 65, true), &file, &slots, &error));
}

TEST_F(BookLoad, ARecordIsFoundOnlyForItsSideToMove)
{
    const Position start = startposition();
    installbook(layout({recordof(start, WHITE, 3, 25, 8)}));
    int value = 0, depth = 0, index = 0;
    char text[TEXTSIZE] = "untouched";
    EXPECT_EQ(bookmove(start, BLACK, &value, &depth, &index, text), 0);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(bookmove(start, WHITE, &value, &depth, &index, text), 1);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(value, 25);
    EXPECT_EQ(depth, 8);
}

TEST_F(BookLoad, AFileThatIsNoWholeBookLeavesNoBook)
{
    std::string good = layout(records(5, 20, false));
    std::string slot(8, '\x41');
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"an empty file", ""},
        {"no count", "book\n" + slot + slot},
        {"count 0", "0" + slot + slot},
        {"a negative count", "-2" + slot + slot},
        {"a count larger than the file", "100" + slot + slot + slot},
        {"a file cut short", good.substr(0, good.size() - 3)},
        {"the count alone", "7"},
    };
    const Position start = startposition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good book first: the bad file must not leave it in place.
        installbook(good);
        ASSERT_NE(booktable, nullptr);
        std::string text;
        installbook(c.bytes, &text);
        EXPECT_EQ(booktable, nullptr);
        EXPECT_EQ(bookcount, 0);
        EXPECT_EQ(text.rfind("no book", 0), 0u) << text;
        EXPECT_EQ(bookinfoanswer(), text);
        int value = 0, depth = 0, index = 0;
        char moves[TEXTSIZE] = "untouched";
        EXPECT_EQ(bookmove(start, BLACK, &value, &depth, &index, moves), 0);
        EXPECT_STREQ(moves, "untouched");
    }
    // No file at all.
    std::string text;
    infolder(newfolder(), [&] {
        char buffer[TEXTSIZE] = "";
        loadbook(buffer);
        text = buffer;
    });
    EXPECT_EQ(booktable, nullptr);
    EXPECT_EQ(text, "no book (no engines/book.bin)");
}

// Two records of one position would make the first one found depend on
// the layout; the writer refuses them, whatever the other records hold.
TEST_F(BookLoad, TheWriterRefusesTwoRecordsOfOnePosition)
{
    const BookRecord a{77, BookEntry{5000, bookinfo(1, 10, 0, 3)}};
    const BookRecord b{77, BookEntry{5000, bookinfo(2, 10, 0, 9)}};
    const BookRecord between{77, BookEntry{5000, bookinfo(3, 10, 1, 5)}};  // the other side: a position of its own
    std::string file, error;
    int slots = 0;
    EXPECT_FALSE(layoutbook({a, between, b}, &file, &slots, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(layoutbook({a, between}, &file, &slots, &error)) << error;
}

// The writer's slot 0 and a file written slot by slot read the same way:
// the count's last digit begins the first record.
TEST_F(BookLoad, TheFirstRecordBeginsAtTheCountsLastDigit)
{
    std::vector<BookRecord> r = records(9, 12, false);
    for (int slots : {13, 64, 100, 1234}) {
        SCOPED_TRACE(slots);
        std::vector<Placed> placed;
        for (const BookRecord& x : r)
            placed.push_back({x, 0});
        installbook(rawbook(slots, placed));
        ASSERT_NO_FATAL_FAILURE(expectreadback(r, slots));
        EXPECT_EQ(booktable[0].lock, static_cast<uint32_t>(std::to_string(slots).back()));
    }
}

}  // namespace
