#include "egdb/blockcheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "egdb/blockcoding.h"
#include "egdb/dbnotes.h"
#include "egdb/dbslices.h"
#include "egdb/positionindex.h"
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
    if (file < 6)
        std::snprintf(name, static_cast<size_t>(size), "db" PATHSEP "db%i.cpr", file + 2);
    else
        eightpiecename(file - 6, "cpr", name, size);
}

// Positions the bytes from 'from' on cover, stopping once they reach
// 'want'; *end is the byte after the last one counted.
uint64_t covered(const unsigned char* block, int from, int bytes, uint64_t want, int* end)
{
    uint64_t n = 0;
    int p = from;
    for (; p < bytes && n < want; p++)
        n += bytetables.bytelength[block[p]];
    *end = p;
    return n;
}

// Empty when every block of the slice covers what its index says; else the
// fault.
bool checkslice(const SliceKey& k, const DbSlice& s, FILE* fp, char* why, int size)
{
    unsigned char block[DBBLOCKSIZE];
    uint64_t total = slicesize(k);
    for (int b = 0; b < s.count; b++) {
        long at = static_cast<long>(s.firstblock + b) * DBBLOCKSIZE;
        int bytes = 0;
        if (std::fseek(fp, at, SEEK_SET) == 0)
            bytes = static_cast<int>(std::fread(block, 1, DBBLOCKSIZE, fp));
        int from = b == 0 ? s.startbyte : 0, end;
        bool last = b + 1 == s.count;
        uint64_t want = (last ? total : s.index[b + 1]) - s.index[b];
        uint64_t got = covered(block, from, bytes, last ? want : UINT64_MAX, &end);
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
