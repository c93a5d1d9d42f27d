/*
 * Runs the program's book commands in a temporary folder and checks what they leave behind: the
 * book, the work file beside it, exit codes and messages. Builds go through one helper that fixes
 * a small depth and ply limit, and the finished book is read back in this process and looked up by
 * position. The work file holds a settings line and then one result a line, so an interrupted
 * build can carry on from it.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "book/bookformat.h"
#include "bookbuild/bookresult.h"
#include "notation/fen.h"
#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

class BookBuild : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override
    {
        // The commands run as programs of their own; these tables are for the hash keys and legal
        // moves this process works out itself.
        initbitcount();
        inithashkeys();
        // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char name[] = "/tmp/tolm-bookbuild-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }

    // The text in more is passed on unquoted so that it can hold several options; a caller must
    // quote any path in it. The configuration folder is moved into the test's own, which keeps a
    // user's settings out of the build.
    CommandResult build(const std::string& out, const std::string& more)
    {
        return runtolm("book build --depth 3 --plies 3 --quiet --out " + shellword(out) + " " + more, "",
                       "XDG_CONFIG_HOME=" + shellword(folder + "/config"));
    }

    static std::vector<BookEntry> readbook(const std::string& path)
    {
        BookEntry* table = nullptr;
        int count = 0;
        char why[256];
        // EXPECT, since gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(readbookfile(path.c_str(), &table, &count, why, sizeof why), 1) << why;
        std::vector<BookEntry> v(table, table + count);
        delete[] table;
        return v;
    }

    // The result points into book, so it is good only while that vector lives unchanged; null
    // means the position is not there.
    static const BookEntry* find(const std::vector<BookEntry>& book, const Position& p, int colour)
    {
        // Leaves its result in hashkey and hashlock, which the next line reads, so it must come
        // first.
        computehashkeys(p);
        int slot = findbookslot(book.data(), static_cast<int>(book.size()), hashkey, hashlock, booksideof(colour));
        return slot < 0 ? nullptr : &book[static_cast<size_t>(slot)];
    }
};

}  // namespace

TEST(BookWorkFile, ResultsRoundTripAndCutLinesAreSkipped)
{
    BookResult r{"B:W21-32:B1-12", {3, -5, 0, 12, 12, -1999, 7}, 12, 9};
    BookResult back;
    ASSERT_TRUE(parseresult(formatresult(r), &back));
    EXPECT_EQ(back.fen, r.fen);
    EXPECT_EQ(back.values, r.values);
    EXPECT_EQ(back.best, r.best);
    EXPECT_EQ(back.depth, r.depth);
    for (const char* bad : {"", "B:W21-32:B1-12 1 2", "B:W21-32:B1-12 1 2 3 4 5", "B:W21-32:B1-12 1 2 1 4 5"})
        EXPECT_FALSE(parseresult(bad, &back)) << bad;

    char name[] = "/tmp/tolm-bookwork-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string path = std::string(name) + "/work";
    // The second result stops after 12 characters with no newline, as a write broken off would
    // leave it; only the first may count.
    writefile(path, "settings\n" + formatresult(r) + "\n" + formatresult({"W:W21:B1", {1, 2}, 2, 5}).substr(0, 12));
    BookWork work;
    std::string error;
    ASSERT_TRUE(work.open(path, "settings", &error)) << error;
    EXPECT_EQ(work.size(), 1u);
    EXPECT_NE(work.find(r.fen), nullptr);
    work.close();
    BookWork other;
    // Results are reused only under the settings they were made with, so another first line makes
    // open fail.
    EXPECT_FALSE(other.open(path, "other settings", &error));
    EXPECT_NE(error.find("other settings"), std::string::npos) << error;
    fs::remove_all(name);
}

// A small book from the start: every position within the plies is in it,
// its stored move is legal and the best of the move values, and the build
// gives the same bytes with one worker or several, and when resumed.
TEST_F(BookBuild, GrowsFromTheStartTheSameWayWithAnyWorkers)
{
    std::string one = folder + "/one/book.bin", three = folder + "/three/book.bin";
    CommandResult a = build(one, "--workers 1 --keep-work --window 0");
    ASSERT_EQ(a.status, 0) << a.err;
    CommandResult b = build(three, "--workers 3 --window 0");
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(readfile(one), readfile(three));
    EXPECT_FALSE(fs::exists(three + ".work"));

    // With window 0 the book holds the start and the best lines from it.
    std::vector<BookEntry> book = readbook(one);
    Position p;
    int colour;
    std::string error;
    ASSERT_TRUE(parsefen(STARTFEN, &p, &colour, &error));
    // Looks up the positions at plies 0, 1 and 2, matching the build's --plies 3; the move played
    // last leads to a position that is not looked up.
    for (int ply = 0; ply < 3; ply++) {
        const BookEntry* e = find(book, p, colour);
        ASSERT_NE(e, nullptr) << "ply " << ply;
        EXPECT_EQ(bookdepth(e->info), 3);
        Move list[MAXMOVES];
        int n = legalmoves(p, colour, list);
        // Must stop the test on failure: entries of list from n on are not set, and the next line
        // plays one.
        ASSERT_LT(bookmoveindex(e->info), n);
        domove(p, list[bookmoveindex(e->info)]);
        // Changes the side to move; this relies on the two colour codes differing by XOR 3, as 1
        // and 2 do.
        colour ^= 3;
    }

    // Every stored record matches the work file's result for its position.
    std::ifstream work(one + ".work");
    std::string line;
    // Drops the settings line, which is no result.
    std::getline(work, line);
    int results = 0;
    while (std::getline(work, line)) {
        BookResult r;
        ASSERT_TRUE(parseresult(line, &r)) << line;
        ASSERT_TRUE(parsefen(r.fen, &p, &colour, &error));
        const BookEntry* e = find(book, p, colour);
        ASSERT_NE(e, nullptr) << r.fen;
        EXPECT_EQ(bookvalue(e->info), r.best);
        // The stored index counts moves in the order of legalmoves, and values has the same order.
        // Comparing values instead of indices lets either of two equally good moves pass.
        EXPECT_EQ(r.values[static_cast<size_t>(bookmoveindex(e->info))], r.best);
        results++;
    }
    // Without this an empty work file would pass the loop; the three positions walked above are
    // the least there can be.
    EXPECT_GE(results, 3);

    // A build stopped after its first result and a cut line goes on from
    // there to the same book.
    std::string resumed = folder + "/resumed/book.bin";
    // The work file has to be in place before the builder runs, so its folder is made here; for
    // the earlier builds the builder made it.
    fs::create_directories(folder + "/resumed");
    std::ifstream kept(one + ".work");
    std::string settings, first, second;
    std::getline(kept, settings);
    std::getline(kept, first);
    std::getline(kept, second);
    writefile(resumed + ".work", settings + "\n" + first + "\n" + second.substr(0, second.size() / 2));
    CommandResult c = build(resumed, "--workers 2 --window 0");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(readfile(resumed), readfile(one));
}

// A worker that cannot go on says why, and the builder passes it on: not
// only "the worker died".
TEST_F(BookBuild, AWorkersDeathSaysWhy)
{
    // These 14 bytes are less than an ELF header, hence the loader's "file too short" below.
    writefile(folder + "/broken.so", "not a library\n");
    CommandResult r = build(folder + "/book.bin", "--engine " + shellword(folder + "/broken.so"));
    EXPECT_EQ(r.status, 1) << r.err;
    // Two exit codes are in play: the worker ends with 2, the builder that reports it with 1.
    EXPECT_NE(r.err.find("the worker died (exit status 2): tolm: cannot load the engine "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("broken.so: file too short"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder + "/book.bin"));
}

TEST_F(BookBuild, ShowAndStatsDescribeTheBook)
{
    std::string path = folder + "/book.bin";
    ASSERT_EQ(build(path, "--workers 2 --window 20").status, 0);
    CommandResult show = runtolm("book show --book " + shellword(path));
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("book move"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("depth 4"), std::string::npos) << show.out;  // a successor's depth, one more
    // Two lone kings cannot arise within three plies of the start, so this lookup has to miss. A
    // miss gives status 1 and a message on standard output; an unreadable book, below, gives 2 and
    // one on standard error.
    CommandResult missing = runtolm("book show W:WK1:BK32 --book " + shellword(path));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("not in the book"), std::string::npos);
    CommandResult stats = runtolm("book stats --book " + shellword(path));
    ASSERT_EQ(stats.status, 0) << stats.err;
    EXPECT_NE(stats.out.find("depth   3:"), std::string::npos) << stats.out;
    // Only the start itself is at ply 0, hence the count of 1.
    EXPECT_NE(stats.out.find("ply   0: 1"), std::string::npos) << stats.out;
    // Here the search must fail: the words may not appear for a freshly built book.
    EXPECT_EQ(stats.out.find("not reached"), std::string::npos) << stats.out;
    // A file that is no book is refused with the reason.
    writefile(folder + "/bad.bin", "garbage");
    CommandResult bad = runtolm("book stats --book " + shellword(folder + "/bad.bin"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("no book"), std::string::npos) << bad.err;
}
