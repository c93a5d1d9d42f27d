/*
 * Decides which slices a file holds and in what order, and lays coded slices out as index text and
 * data bytes. storedslices fixes the order; fileslices filters it for one class pair, and
 * layoutfiles expects keys and coded to run in parallel in that order. The fields of a
 * DatabaseFile, above all maxperside, carry the choice of installation from installationfiles or
 * fileofpair to fileslices.
 */
#include "dbgen/databasefile.h"

#include <algorithm>
#include <cstdio>

#include "egdb/blockcoding.h"
#include "egdb/installation.h"

// The loop nesting is the file order: black men vary slowest, side to move fastest. With pieces 5,
// a limit of 3 a side lets 3 against 2 through, while a limit of 4 adds 4 against 1.
std::vector<SliceKey> storedslices(int pieces, int maxperside)
{
    std::vector<SliceKey> out;
    for (int nbm = 0; nbm <= maxperside; nbm++)
        for (int nbk = 0; nbm + nbk <= maxperside; nbk++)
            for (int nwm = 0; nwm <= maxperside; nwm++)
                for (int nwk = 0; nwm + nwk <= maxperside; nwk++) {
                    if (nbm + nbk + nwm + nwk != pieces || nbm + nbk == 0 || nwm + nwk == 0)
                        continue;
                    // A side without men has rank 0 alone, one with men has ranks 0 to 6; men on
                    // both sides give 7 * 7 * 2 = 98 candidates before the orientation test.
                    for (int br = 0; br <= (nbm ? 6 : 0); br++)
                        for (int wr = 0; wr <= (nwm ? 6 : 0); wr++)
                            for (int side = 0; side < 2; side++) {
                                SliceKey k{nbm, nbk, nwm, nwk, br, wr, side};
                                if (orientationkey(k) <= 0)
                                    out.push_back(k);
                            }
                }
    return out;
}

std::string indexfilename(int pieces)
{
    return "db" + std::to_string(pieces) + ".idx";
}

std::string datafilename(int pieces)
{
    return "db" + std::to_string(pieces) + ".cpr";
}

std::vector<DatabaseFile> installationfiles(int lastfile)
{
    std::vector<DatabaseFile> out;
    // The side limit comes from lastfile, not from n, so db5 holds more slices in a larger set.
    for (int n = 2; n <= std::min(lastfile, 7); n++)
        out.push_back({"db" + std::to_string(n), n, false, {}, dblimits(lastfile).maxperside});
    if (lastfile == 8)
        for (int f = 0; f < EIGHTPIECEFILES; f++) {
            MaterialClass c;
            eightpiececounts(f, &c.nbm, &c.nbk, &c.nwm, &c.nwk);
            out.push_back(fileofpair(c));
        }
    return out;
}

DatabaseFile fileofpair(const MaterialClass& c)
{
    // Here the limit is that of a set ending at the pair's own piece count, which can differ from
    // the entry installationfiles makes for a larger set.
    if (pieces(c) < 8)
        return {"db" + std::to_string(pieces(c)), pieces(c), false, {}, dblimits(pieces(c)).maxperside};
    MaterialClass n = namingclass(c);
    return {"db8_" + classname(n), 8, true, n, dblimits(8).maxperside};
}

std::vector<SliceKey> fileslices(const DatabaseFile& f)
{
    std::vector<SliceKey> out;
    for (const SliceKey& k : storedslices(f.pieces, f.maxperside))
        if (!f.oneclass || sameclass(namingclass(classof(k)), f.c))
            out.push_back(k);
    return out;
}

bool layoutfiles(int pieces, const std::vector<SliceKey>& keys, const std::vector<CodedSlice>& coded,
                 std::string* index, std::vector<uint8_t>* data, FileFigures* figures, std::string* error)
{
    // A reader set up for an installation ending at this file is the
    // strictest about block lists.
    int maxentries = dblimits(pieces).maxidx - 1;
    index->clear();
    data->clear();
    *figures = FileFigures{};
    char line[128];
    for (size_t s = 0; s < keys.size(); s++) {
        const SliceKey& k = keys[s];
        std::snprintf(line, sizeof line, "BASE%d,%d,%d,%d,%d,%d,%c:", k.nbm, k.nbk, k.nwm, k.nwk, k.bmrank, k.wmrank,
                      k.side == 0 ? 'b' : 'w');
        *index += line;
        std::string header = line;
        figures->slices++;
        figures->positions += slicesize(k);
        // single is 1, 2 or 3 for a slice of one value, written as '+', '-' or '='; 0 means coded
        // bytes follow. Such a slice adds nothing to the data.
        if (coded[s].single) {
            *index += "+-="[coded[s].single - 1];
            *index += '\n';
            figures->singlevalue++;
            continue;
        }
        // A slice that starts where a block is full starts the next block.
        size_t at = data->size();
        // With 1024-byte blocks, a slice starting at byte 1500 is written as 1/476.
        uint64_t firstblock = at / DBBLOCKSIZE;
        std::snprintf(line, sizeof line, "%llu/%llu", static_cast<unsigned long long>(firstblock),
                      static_cast<unsigned long long>(at % DBBLOCKSIZE));
        *index += line;
        int entries = 1;
        uint64_t covered = 0;
        for (size_t b = 0; b < coded[s].bytes.size(); b++) {
            // Each further block gets the number of positions coded before it, so a lookup can
            // pick its block. For a slice starting at byte 1000, the first such entry comes at b =
            // 24. The first block is left out because its entry is the start already written.
            if (data->size() % DBBLOCKSIZE == 0 && b > 0) {
                std::snprintf(line, sizeof line, " %llu", static_cast<unsigned long long>(covered));
                *index += line;
                entries++;
            }
            uint8_t byte = coded[s].bytes[b];
            data->push_back(byte);
            covered += bytetables.bytelength[byte];
        }
        *index += '\n';
        if (entries > maxentries) {
            *error = "slice " + header + " needs " + std::to_string(entries) + " blocks, more than a reader accepts (" +
                     std::to_string(maxentries) + ")";
            return false;
        }
        if (entries > figures->largestslice)
            figures->largestslice = entries;
    }
    figures->bytes = data->size();
    // Rounds up, so a partly filled last block counts: 1025 bytes make 2 blocks.
    figures->blocks = static_cast<int>((data->size() + DBBLOCKSIZE - 1) / DBBLOCKSIZE);
    return true;
}
