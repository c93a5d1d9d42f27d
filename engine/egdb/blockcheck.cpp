#include "egdb/blockcheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "egdb/blockcoding.h"
#include "egdb/dbnotes.h"
#include "egdb/dbslices.h"
#include "egdb/positionindex.h"
#include "platform/fileseek.h"
#include "platform/pathseparator.h"

namespace {

template <class F>
void forallkeys(F visit)
{
    for (int a = 0; a < 5; a++)
        for (int b = 0; b < 5; b++)
            for (int c = 0; c < 5; c++)
                for (int d = 0; d < 5; d++)
                    for (int e = 0; e < 7; e++)
                        for (int f = 0; f < 7; f++)
                            for (int g = 0; g < 2; g++)
                                visit(SliceKey{a, b, c, d, e, f, g}, dbslices[a][b][c][d][e][f][g]);
}

void filename(int file, char* name, int size)
{
    // Files 0 to 5 are db2 to db7; from 6 on the 8-piece files count from 0, so file 8 is number
    // 2, db8_3131.cpr.
    if (file < 6)
        std::snprintf(name, static_cast<size_t>(size), "db" PATHSEP "db%i.cpr", file + 2);
    else
        eightpiecename(file - 6, "cpr", name, size);
}

// Positions the bytes from 'from' on cover, stopping once they reach
// 'want'; *end is the byte after the last one counted.
uint64_t covered(const unsigned char* block, int from, int bytes, uint64_t want, int* end)
{
    // The last byte counted may overshoot: with want 10 and bytes of four positions each, 12 is
    // returned.
    uint64_t n = 0;
    int p = from;
    for (; p < bytes && n < want; p++)
        n += bytetables.bytelength[block[p]];
    *end = p;
    return n;
}

// Positions two bytes cover, by the pair as a little-endian 16-bit word: a
// full block, the most of the check, is summed two bytes at a time.
struct PairLengths {
    uint16_t v[65536];
};
const PairLengths& pairlengths()
{
    static const PairLengths table = [] {
        PairLengths t{};
        for (int w = 0; w < 65536; w++)
            t.v[w] = static_cast<uint16_t>(bytetables.bytelength[w & 255] + bytetables.bytelength[w >> 8]);
        return t;
    }();
    return table;
}

uint64_t coveredtoend(const unsigned char* block, int from)
{
    const PairLengths& pairs = pairlengths();
    uint64_t n = 0;
    int p = from;
    if (p & 1)
        n += bytetables.bytelength[block[p++]];
    for (; p < DBBLOCKSIZE; p += 2)
        n += pairs.v[block[p] | block[p + 1] << 8];
    return n;
}

// Blocks read at a time: a slice's blocks follow each other in its file.
constexpr int CHUNKBLOCKS = 64;

// Empty when every block of the slice covers what its index says; else the
// fault.
bool checkslice(const SliceKey& k, const DbSlice& s, FILE* fp, char* why, int size)
{
    static unsigned char chunk[CHUNKBLOCKS * DBBLOCKSIZE];
    uint64_t total = slicesize(k);
    int read = 0;  // bytes of the chunk read, from block 'chunkfirst' of the slice
    int chunkfirst = 0;
    for (int b = 0; b < s.count; b++) {
        if (b == 0 || b - chunkfirst >= CHUNKBLOCKS) {
            chunkfirst = b;
            int blocks = s.count - b < CHUNKBLOCKS ? s.count - b : CHUNKBLOCKS;
            read = 0;
            if (seekfile(fp, static_cast<int64_t>(s.firstblock + b) * DBBLOCKSIZE) == 0)
                read = static_cast<int>(std::fread(chunk, 1, static_cast<size_t>(blocks) * DBBLOCKSIZE, fp));
        }
        int offset = (b - chunkfirst) * DBBLOCKSIZE;
        const unsigned char* block = chunk + offset;
        int bytes = read - offset < 0 ? 0 : read - offset > DBBLOCKSIZE ? DBBLOCKSIZE : read - offset;
        int from = b == 0 ? s.startbyte : 0, end = DBBLOCKSIZE;
        bool last = b + 1 == s.count;
        uint64_t want = (last ? total : s.index[b + 1]) - s.index[b];
        uint64_t got = last                   ? covered(block, from, bytes, want, &end)
                       : bytes == DBBLOCKSIZE ? coveredtoend(block, from)
                                              : covered(block, from, bytes, UINT64_MAX, &end);
        // A block but the last ends exactly at the next one's first
        // position; the last reaches the end of the slice inside its bytes.
        if (last ? got < want : got != want || end != DBBLOCKSIZE) {
            std::snprintf(why, static_cast<size_t>(size),
                          "block %i covers %llu positions of slice BASE%i,%i,%i,%i,%i,%i,%c, its index says %llu",
                          s.firstblock + b, static_cast<unsigned long long>(got), k.nbm, k.nbk, k.nwm, k.nwk, k.bmrank,
                          k.wmrank, k.side == 0 ? 'b' : 'w', static_cast<unsigned long long>(want));
            return false;
        }
    }
    return true;
}

}  // namespace

int dbcheckblocks = 1;

int checkdatafiles()
{
    if (!dbcheckblocks)
        return 0;
    bool failed[DBFILES] = {false};
    forallkeys([&](const SliceKey& k, const DbSlice& s) {
        // Slices with a nonzero value are not checked against blocks. The range test must come
        // before the array accesses, and a failed file is skipped so that it is reported once, for
        // its first fault.
        if (!s.present || s.value != 0 || s.file < 0 || s.file >= DBFILES || failed[s.file] || !dbfp[s.file])
            return;
        char why[256];
        if (!checkslice(k, s, dbfp[s.file], why, sizeof why)) {
            char name[64];
            filename(s.file, name, sizeof name);
            dbfault("%s is damaged (%s): its slices answer unknown", name, why);
            failed[s.file] = true;
        }
    });
    int count = 0;
    // A separate pass, since slices that passed before their file's fault was found must go too.
    // The index is freed first because the reset loses its pointer.
    forallkeys([&](const SliceKey&, DbSlice& s) {
        if (s.present && s.value == 0 && s.file >= 0 && s.file < DBFILES && failed[s.file]) {
            std::free(s.index);
            s = DbSlice{};
        }
    });
    for (bool f : failed)
        count += f;
    return count;
}
