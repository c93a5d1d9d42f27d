// Coding slices into bytes and laying them out in blocks, read back with the
// checker's own decoder: every value that counts comes back, the block
// lists follow the layout a reader relies on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

#include "dbgen/databasefile.h"
#include "dbgen/dbreader.h"
#include "dbgen/slicecoder.h"
#include "egdb/blockcoding.h"
#include "egdb/dbresults.h"

namespace {

// Values for n positions from a pattern: runs of random lengths, some
// mixed stretches, free places sprinkled in.
ValueArray pattern(uint32_t seed, uint64_t n, int freepercent, int longest)
{
    std::mt19937 rng(seed);
    ValueArray v(n);
    uint64_t i = 0;
    while (i < n) {
        int value = 1 + static_cast<int>(rng() % 3);
        uint64_t run = 1 + rng() % longest;
        for (uint64_t j = 0; j < run && i < n; j++, i++) {
            bool mixed = rng() % 8 == 0;
            int x = mixed ? 1 + static_cast<int>(rng() % 3) : value;
            v.set(i, static_cast<int>(rng() % 100) < freepercent ? FREE : x);
        }
    }
    return v;
}

// Lays out the slices as one file and reads each back through its index
// line, as the checker does.
void roundtrip(const std::vector<SliceKey>& keys, const std::vector<ValueArray>& values)
{
    std::vector<CodedSlice> coded;
    for (const ValueArray& v : values)
        coded.push_back(codeslice(v));
    std::string index, error;
    std::vector<uint8_t> data;
    FileFigures figures;
    ASSERT_TRUE(layoutfiles(4, keys, coded, &index, &data, &figures, &error)) << error;
    char path[] = "/tmp/tolmidxXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, index.data(), index.size()), static_cast<ssize_t>(index.size()));
    close(fd);
    std::vector<IndexedSlice> slices;
    ASSERT_TRUE(readindexfile(path, &slices, &error)) << error;
    unlink(path);
    ASSERT_EQ(slices.size(), keys.size());
    int lastblocks = 0;
    for (size_t s = 0; s < keys.size(); s++) {
        ValueArray got;
        ASSERT_TRUE(decodeslice(slices[s], data, &got, &error)) << error;
        for (uint64_t i = 0; i < values[s].size(); i++) {
            if (values[s].get(i) == FREE)
                continue;
            ASSERT_EQ(got.get(i), values[s].get(i)) << "slice " << s << " index " << i;
        }
        if (!slices[s].single)
            lastblocks = slices[s].firstblock + static_cast<int>(slices[s].index.size());
    }
    // The reader's block count of a file is what the data file holds.
    EXPECT_EQ(lastblocks, figures.blocks);
    EXPECT_EQ(static_cast<int>((data.size() + DBBLOCKSIZE - 1) / DBBLOCKSIZE), figures.blocks);
}

TEST(SliceCoder, ValuesComeBackThroughTheFileLayout)
{
    // Slices of the 4-piece file with made-up values: long and short runs,
    // mixed stretches, many free places; several slices share blocks.
    std::vector<SliceKey> keys = storedslices(4, 3);
    keys.resize(24);
    std::vector<ValueArray> values;
    for (size_t s = 0; s < keys.size(); s++) {
        uint64_t n = slicesize(keys[s]);
        int longest = s % 3 == 0 ? 30000 : s % 3 == 1 ? 40 : 3;
        values.push_back(pattern(static_cast<uint32_t>(s), n, s % 4 == 0 ? 60 : 10, longest));
    }
    roundtrip(keys, values);
}

TEST(SliceCoder, FindsSlicesOfOneValue)
{
    struct Case {
        std::vector<int> values;
        int single;
    } cases[] = {
        {{FREE, FREE, FREE}, DB_DRAW},
        {{DB_WIN, FREE, DB_WIN, FREE}, DB_WIN},
        {{DB_LOSS}, DB_LOSS},
        {{DB_LOSS, DB_WIN}, 0},
    };
    for (const Case& c : cases) {
        ValueArray v(c.values.size());
        for (size_t i = 0; i < c.values.size(); i++)
            v.set(i, c.values[i]);
        EXPECT_EQ(codeslice(v).single, c.single);
    }
}

TEST(SliceCoder, RunsSpanFreePlacesAndTheSliceEnd)
{
    // A win, free places, wins again: one run; past the end of the slice
    // every place is free, so the run may reach beyond it.
    ValueArray v(30);
    for (uint64_t i = 0; i < 30; i++)
        v.set(i, i % 7 == 3 ? FREE : DB_WIN);
    v.set(0, DB_LOSS);
    CodedSlice c = codeslice(v);
    ASSERT_EQ(c.bytes.size(), 2u);
    EXPECT_LE(c.bytes[0], 80);  // the loss and three wins
    EXPECT_EQ(bytedecode(c.bytes[1], 0), DB_WIN);
    EXPECT_GE(bytetables.bytelength[c.bytes[1]], 26);
}

TEST(SliceCoder, ABlockListNeverGrowsPastWhatAReaderAccepts)
{
    // Four values a byte at best for alternating values: a 4-piece slice of
    // 215,760 positions needs over 50 blocks, and a 4-piece reader takes 99.
    SliceKey k{0, 2, 0, 2, 0, 0, 0};
    ValueArray v(slicesize(k));
    for (uint64_t i = 0; i < v.size(); i++)
        v.set(i, 1 + static_cast<int>(i % 2));
    std::vector<CodedSlice> coded{codeslice(v), codeslice(v)};
    std::string index, error;
    std::vector<uint8_t> data;
    FileFigures figures;
    EXPECT_TRUE(layoutfiles(4, {k}, {coded[0]}, &index, &data, &figures, &error)) << error;
    // Twice as long a slice, as a 4-piece file would need it, is refused.
    coded[0].bytes.insert(coded[0].bytes.end(), coded[1].bytes.begin(), coded[1].bytes.end());
    EXPECT_FALSE(layoutfiles(4, {k}, {coded[0]}, &index, &data, &figures, &error));
    EXPECT_NE(error.find("more than a reader accepts"), std::string::npos) << error;
}

}  // namespace
