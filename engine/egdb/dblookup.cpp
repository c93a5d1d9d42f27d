// The lookup of a position: its slice in the stored colours, its index,
// the block and the byte that hold it.
#include <bit>
#include <cstdio>

#include "egdb/blockcoding.h"
#include "egdb/database.h"
#include "egdb/dbcache.h"
#include "egdb/dbslices.h"
#include "egdb/positionindex.h"
#include "platform/regularfile.h"

namespace {

void logoverflow(const SliceKey& k, uint32_t index)
{
    FILE* f = fopenregular("dberr.txt", "a");
    if (!f)
        return;
    std::fprintf(f, "db index overflow in bm %u bk %u wm %u wk %u bmrank %u wmrank %u index %u\n", k.nbm, k.nbk, k.nwm,
                 k.nwk, k.bmrank, k.wmrank, index);
    std::fclose(f);
}

// The value of index in slice s, from the block that holds it.
int blockvalue(const DbSlice& s, const SliceKey& k, uint32_t index, int cacheonly)
{
    int lo = 0;
    if (s.count < 8) {
        while (lo < s.count && s.index[lo] <= index)
            lo++;
        lo--;
    } else {
        int hi = s.count;
        while (hi > lo + 1) {
            int mid = (lo + hi) / 2;
            if (s.index[mid] > index)
                hi = mid;
            else
                lo = mid;
        }
    }
    int bytes = 0;
    const unsigned char* block =
        cacheblock(s.fileblockbase + s.firstblock + lo, s.file, s.firstblock + lo, cacheonly, &bytes);
    if (!block)
        return cacheonly && dbfp[s.file] ? DB_NOTLOADED : DB_UNKNOWN;

    uint32_t start = s.index[lo];
    int first = lo == 0 ? s.startbyte : 0;
    int p0;
    uint32_t c;
    if (lo + 1 < s.count && s.index[lo + 1] - index < index - start) {
        // From the end of the block back: every block but a slice's last
        // ends exactly before the next one's first position.
        if (bytes < DBBLOCKSIZE)
            return DB_UNKNOWN;
        c = s.index[lo + 1];
        int at = DBBLOCKSIZE;
        do {
            if (--at < first)
                return DB_UNKNOWN;
            c -= bytetables.bytelength[block[at]];
        } while (c > index);
        p0 = at;
    } else {
        c = start;
        int at = first;
        while (c <= index) {
            if (at >= bytes) {
                if (at >= DBBLOCKSIZE)
                    logoverflow(k, index);
                return DB_UNKNOWN;
            }
            c += bytetables.bytelength[block[at++]];
        }
        p0 = at - 1;
        c -= bytetables.bytelength[block[p0]];
    }
    uint8_t b = block[p0];
    if (b == 255)
        return DB_UNKNOWN;
    return bytedecode(b, b > 80 ? 0 : static_cast<int>(index - c));
}

}  // namespace

int dblookup(const Position& position, int side, int cacheonly)
{
    Position p = position;
    SliceKey k = slicekey(p, side);
    if (k.nbm + k.nbk == 0)
        return side == 1 ? DB_WIN : DB_LOSS;
    if (k.nwm + k.nwk == 0)
        return side == 1 ? DB_LOSS : DB_WIN;
    if (k.nbm + k.nbk + k.nwm + k.nwk > maxpieces || k.nbm + k.nbk > maxperside || k.nwm + k.nwk > maxperside)
        return DB_UNKNOWN;
    // A man on its crowning row (a board no game reaches) has no slice.
    if ((p.bm & 0xF0000000) || (p.wm & 0x0000000F) || k.nbm > 4 || k.nbk > 4 || k.nwm > 4 || k.nwk > 4)
        return DB_UNKNOWN;
    if (orientationkey(k) > 0) {
        p = reversecolours(p);
        k = reversekey(k);
    }
    const DbSlice& s = dbslices[k.nbm][k.nbk][k.nwm][k.nwk][k.bmrank][k.wmrank][k.side];
    if (!s.present)
        return DB_UNKNOWN;
    if (s.value != 0)
        return s.value;
    uint32_t index = positionindex(p, k);
    // Search threads share the cache: a block is found, read in and decoded
    // by one of them at a time.
    lockcache();
    int value = blockvalue(s, k, index, cacheonly);
    unlockcache();
    return value;
}
