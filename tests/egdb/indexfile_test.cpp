// Start-up on hand-made files: the limits of each installation, the index
// grammar with its worked record and its faults, the two directions of the
// byte search, the overflow log, and files that are short or missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "egdb/blockcheck.h"
#include "egdb/blockcoding.h"
#include "egdb/database.h"
#include "egdb/dbcache.h"
#include "egdb/dbnotes.h"
#include "egdb/dbslices.h"
#include "egdb/positionindex.h"
#include "interface/settings.h"
#include "support/files.h"
#include "support/generatedset.h"

namespace fs = std::filesystem;

namespace {

class HandMade : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = temporaryfolder();
        fs::create_directories(folder + "/db");
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override
    {
        dbrelease();
        dbcheckblocks = 1;
    }

    int start(int slots = 0)
    {
        char text[1024];
        testing::internal::CaptureStdout();
        int pieces = dbstart(text, slots);
        printed = testing::internal::GetCapturedStdout();
        return pieces;
    }

    std::string folder, printed;
};

std::string indexname(int pieces)
{
    std::string name = "db/db";
    name += static_cast<char>('0' + pieces);
    name += ".idx";
    return name;
}

// King against king, black to move: one position per index.
constexpr SliceKey KK{0, 1, 0, 1, 0, 0, 0};

Position kk(uint32_t index)
{
    Position p;
    indexposition(index, KK, &p);
    return p;
}

TEST_F(HandMade, LimitsFollowTheInstalledFiles)
{
    struct Case {
        int files, pieces, perside, slots;
    } cases[] = {
        {2, 4, 3, 2000}, {4, 4, 3, 2000}, {5, 5, 3, 2000}, {6, 6, 3, 42000}, {7, 7, 4, 102400},
    };
    int saved = dbmbytes;
    dbmbytes = 100;
    for (const Case& c : cases) {
        for (int n = 2; n <= 7; n++)
            fs::remove(indexname(n));
        for (int n = 2; n <= c.files; n++)
            writefile(indexname(n), "");
        EXPECT_EQ(start(), c.pieces) << c.files;
        EXPECT_EQ(maxperside, c.perside) << c.files;
        EXPECT_EQ(cacheblocks, c.slots) << c.files;
        dbrelease();
    }
    dbmbytes = saved;
    // No db2.idx: no database, and no memory taken for a cache.
    fs::remove_all("db");
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(cacheslots, nullptr);
}

TEST_F(HandMade, ReadsTheWorkedHeaderAndSingleValues)
{
    writefile("db/db2.idx", "BASE1,0,1,0,2,5,w:0/17 100 200\nBASE0,1,0,1,0,0,b:=\n");
    EXPECT_EQ(start(), 4);
    EXPECT_NE(printed.find("cannot open index file db/db3.idx"), std::string::npos) << printed;
    EXPECT_NE(printed.find("cannot open index file db/db4.idx"), std::string::npos);
    EXPECT_NE(printed.find("  3 blocks"), std::string::npos);
    const DbSlice& s = dbslices[1][0][1][0][2][5][1];
    EXPECT_EQ(s.present, 1);
    EXPECT_EQ(s.firstblock, 0);
    EXPECT_EQ(s.startbyte, 17);
    ASSERT_EQ(s.count, 3);
    EXPECT_EQ(s.index[1], 100u);
    EXPECT_EQ(s.index[2], 200u);
    // A slice of one value answers without any data file.
    EXPECT_EQ(dblookup(kk(5), 0, 0), DB_DRAW);
    EXPECT_EQ(dblookup(kk(5), 0, 1), DB_DRAW);
}

TEST_F(HandMade, LeavesOutSlicesThatWouldReadOutsideTheirBlocks)
{
    struct Case {
        const char* line;
        const char* why;
    } cases[] = {
        {"BASE9,0,1,0,0,0,b:=", "no such slice"},
        {"BASE0,1,0,1,7,0,b:0/0", "no such slice"},
        {"BASE0,1,0,1,0,0,b:0/0 50 40", "block list out of order"},
        {"BASE0,1,0,1,0,0,b:0/0 0", "block list out of order"},
        {"BASE0,1,0,1,0,0,b:0/2000", "start byte outside its block"},
        {"BASE0,1,0,1,0,0,b:249/0 5", "blocks beyond the database"},
        // A negative first block is not a slice of losses.
        {"BASE0,1,0,1,0,0,b:-3/0 5", "neither a value nor a first block"},
    };
    // Two kings against one, black to move, stored as all won.
    Position kkk;
    indexposition(7, {0, 2, 0, 1, 0, 0, 0}, &kkk);
    for (const Case& c : cases) {
        std::string text = c.line;
        text += "\nBASE0,2,0,1,0,0,b:+\n";
        writefile("db/db2.idx", text);
        EXPECT_EQ(start(), 4) << c.line;
        EXPECT_NE(printed.find(c.why), std::string::npos) << c.line << "\n" << printed;
        // The engine's notes name the file and the line.
        EXPECT_NE(std::string(dbnotestext()).find("db/db2.idx line 1: slice BASE"), std::string::npos) << c.line << "\n"
                                                                                                       << dbnotestext();
        EXPECT_EQ(dblookup(kk(5), 0, 0), DB_UNKNOWN) << c.line;
        // The line after it is read.
        EXPECT_EQ(dblookup(kkk, 0, 0), DB_WIN) << c.line;
        dbrelease();
    }
}

TEST_F(HandMade, StopsAFileAtAFault)
{
    struct Case {
        std::string text;
        int blocks;
        const char* message;
    } cases[] = {
        {"BASE0,1,0,1,0,0,b:+\nBASE0,1,0,1,0,0x", -2, "Error parsing!"},
        {"BASE0,1,0,1,0,0,b:*\n", 0, "Bad singlevalue line"},
        {"BASE0,1,0,1,0,0,b:0", -2, "Bad line"},
        {"BASE0,1,0,1,0,0,b:0/0", 1, ""},
        {"BASE0,1,0,1,0,0,b:0/0 1 2 3 4\nBASE0,1,0,1,0,0,w:3/5 9\n", 5, ""},
    };
    maxidx = 100;
    maxblocks = 250;
    for (const Case& c : cases) {
        writefile("db/db2.idx", c.text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(parseindexfile("db/db2.idx", 0, 0), c.blocks) << c.text;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
    }
    // At most maxidx - 1 entries.
    std::string line = "BASE0,1,0,1,0,0,b:0/0";
    for (int i = 1; i < 99; i++) {
        line += ' ';
        line += std::to_string(i);
    }
    writefile("db/db2.idx", line + "\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(parseindexfile("db/db2.idx", 0, 0), 99);
    writefile("db/db2.idx", line + " 99\n");
    EXPECT_EQ(parseindexfile("db/db2.idx", 0, 0), -2);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("reached maxidx"), std::string::npos);
}

// Two blocks of king against king: block 0 holds positions 0..9 by its
// index, but its bytes say otherwise at either end, so the answer shows
// which end the search started from.
void twoblocks()
{
    std::string data(2 * DBBLOCKSIZE, static_cast<char>(packbyte(DB_LOSS, DB_LOSS, DB_LOSS, DB_LOSS)));
    data[0] = static_cast<char>(packbyte(DB_WIN, DB_WIN, DB_WIN, DB_WIN));
    data[1] = static_cast<char>(packbyte(DB_WIN, DB_WIN, DB_WIN, DB_WIN));
    writefile("db/db2.cpr", data);
    writefile("db/db2.idx", "BASE0,1,0,1,0,0,b:0/0 10\n");
}

TEST_F(HandMade, SearchesABlockFromTheNearerEnd)
{
    // Files that disagree with their index on purpose: the lookup's own
    // guards are under test, not the start-up check that would refuse them.
    dbcheckblocks = 0;
    twoblocks();
    ASSERT_EQ(start(), 4);
    // Index 5 lies halfway between 0 and 10: the scan runs forward, from
    // the block's first byte.
    EXPECT_EQ(dblookup(kk(5), 0, 0), DB_WIN);
    // Index 6 is nearer the end: from byte 1023 back.
    EXPECT_EQ(dblookup(kk(6), 0, 0), DB_LOSS);
    EXPECT_EQ(dblookup(kk(4), 0, 0), DB_WIN);
}

TEST_F(HandMade, LogsAScanPastItsBlockAndAnswersUnknown)
{
    // Files that disagree with their index on purpose: the lookup's own
    // guards are under test, not the start-up check that would refuse them.
    dbcheckblocks = 0;
    // One block of 1024 four-value bytes covers 4096 positions; the slice
    // claims all of its 992.
    writefile("db/db2.cpr", std::string(DBBLOCKSIZE, static_cast<char>(packbyte(1, 2, 3, 1))));
    writefile("db/db2.idx", "BASE0,1,0,1,0,0,b:0/1000\n");
    ASSERT_EQ(start(), 4);
    fs::remove("dberr.txt");
    EXPECT_EQ(dblookup(kk(93), 0, 0), DB_LOSS);  // byte 1023, second value
    EXPECT_EQ(dblookup(kk(95), 0, 0), DB_WIN);   // and its last
    EXPECT_EQ(dblookup(kk(96), 0, 0), DB_UNKNOWN);
    EXPECT_EQ(dblookup(kk(900), 0, 0), DB_UNKNOWN);
    EXPECT_EQ(readfile("dberr.txt"), "db index overflow in bm 0 bk 1 wm 0 wk 1 bmrank 0 wmrank 0 index 96\n"
                                     "db index overflow in bm 0 bk 1 wm 0 wk 1 bmrank 0 wmrank 0 index 900\n");
}

TEST_F(HandMade, ShortAndMissingDataFilesAnswerUnknown)
{
    // Files that disagree with their index on purpose: the lookup's own
    // guards are under test, not the start-up check that would refuse them.
    dbcheckblocks = 0;
    twoblocks();
    std::string data = readfile("db/db2.cpr");
    writefile("db/db2.cpr", data.substr(0, DBBLOCKSIZE + 1));
    ASSERT_EQ(start(), 4);
    fs::remove("dberr.txt");
    EXPECT_EQ(dblookup(kk(5), 0, 0), DB_WIN);
    // Block 1 holds one byte: the first four positions, nothing after.
    EXPECT_EQ(dblookup(kk(12), 0, 0), DB_LOSS);
    EXPECT_EQ(dblookup(kk(20), 0, 0), DB_UNKNOWN);
    EXPECT_FALSE(fs::exists("dberr.txt"));
    dbrelease();
    fs::remove("db/db2.cpr");
    ASSERT_EQ(start(), 4);
    EXPECT_EQ(dblookup(kk(5), 0, 0), DB_UNKNOWN);
    EXPECT_EQ(dblookup(kk(5), 0, 1), DB_UNKNOWN);
}

TEST_F(HandMade, AFileThatFailsLeavesTheOthersTheirOwnData)
{
    // Files that disagree with their index on purpose: the lookup's own
    // guards are under test, not the start-up check that would refuse them.
    dbcheckblocks = 0;
    // db2 has a slice in blocks, then a fault; db3's slice must still read
    // db3.cpr, not the entry a count of parsed files would give.
    writefile("db/db2.cpr", std::string(DBBLOCKSIZE, static_cast<char>(packbyte(1, 1, 1, 1))));
    writefile("db/db2.idx", "BASE0,1,0,1,0,0,b:0/0\nBASE0,1,0,1,0,0x");
    writefile("db/db3.cpr", std::string(DBBLOCKSIZE, static_cast<char>(packbyte(2, 2, 2, 2))));
    writefile("db/db3.idx", "BASE0,2,0,1,0,0,b:0/0\n");
    ASSERT_EQ(start(), 4);
    EXPECT_NE(printed.find("Error parsing!"), std::string::npos) << printed;
    Position kkk;
    indexposition(7, {0, 2, 0, 1, 0, 0, 0}, &kkk);
    EXPECT_EQ(dblookup(kkk, 0, 0), DB_LOSS);
    // The slice read before the fault has no blocks of its own any more:
    // db3's took their numbers.
    EXPECT_EQ(dblookup(kk(5), 0, 0), DB_UNKNOWN);
}

TEST_F(HandMade, LeavesOutSlicesPastTheEndOfTheirDataFile)
{
    writefile("db/db2.cpr", std::string(DBBLOCKSIZE, static_cast<char>(packbyte(1, 1, 1, 1))));
    writefile("db/db2.idx", "BASE0,1,0,1,0,0,b:0/0\nBASE0,2,0,1,0,0,b:3/0 100\n");
    ASSERT_EQ(start(), 4);
    EXPECT_NE(printed.find("blocks beyond the end of the file"), std::string::npos) << printed;
    Position kkk;
    indexposition(7, {0, 2, 0, 1, 0, 0, 0}, &kkk);
    EXPECT_EQ(dblookup(kkk, 0, 0), DB_UNKNOWN);
    EXPECT_EQ(dblookup(kk(5), 0, 0), DB_WIN);
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(HandMade, PlaysWithoutTheDatabaseWhenItsCacheCannotBeHad)
{
    twoblocks();
    char text[1024];
    // More slots than any machine has memory for.
    EXPECT_EQ(dbstart(text, 1 << 30), 0);
    EXPECT_NE(std::string(text).find("playing without the database"), std::string::npos) << text;
    EXPECT_EQ(maxpieces, 0);
}
#endif

}  // namespace
