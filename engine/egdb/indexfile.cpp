// The index files: a text list of slices, each a header and either its one
// value or the block where its data begins and the first position of every
// further block.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "egdb/dbfileopen.h"
#include "egdb/dbnotes.h"
#include "egdb/dbresults.h"
#include "egdb/dbslices.h"

DbSlice dbslices[5][5][5][5][7][7][2];

namespace {

// The start byte a data line that gives no second number keeps.
int laststartbyte;

bool inrange(int v, int high)
{
    return v >= 0 && v <= high;
}

// The line of the file the reader has reached, counted from 1; only for
// messages, so it is counted afresh.
int lineat(FILE* fp)
{
    long at = std::ftell(fp);
    if (at < 0 || std::fseek(fp, 0, SEEK_SET) != 0)
        return 0;
    int line = 1;
    for (long i = 0; i < at; i++) {
        int c = std::fgetc(fp);
        if (c == EOF)
            break;
        line += c == '\n';
    }
    std::fseek(fp, at, SEEK_SET);
    return line;
}

// Reads on to the end of the line.
void skipline(FILE* fp)
{
    for (int c; (c = std::fgetc(fp)) != EOF && c != '\n';) {
    }
}

}  // namespace

int parseindexfile(const char* path, int blockbase, int filenumber)
{
    std::printf("\nparsing index file %s", path);
    FILE* fp = opendbfile(path, "r");
    if (!fp) {
        std::printf("\ncannot open index file %s", path);
        return -1;
    }
    int lastfirstblock = 0, lastcount = 0;
    // One slice's block list at a time; at most maxidx - 1 entries fit.
    uint32_t* entries = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (maxidx > 0 ? maxidx : 1)));
    if (!entries) {
        std::printf("malloc error for idx array!\n");
        std::fclose(fp);
        return -2;
    }
    int result = -2;
    for (;;) {
        int nbm, nbk, nwm, nwk, bmrank, wmrank, matched = -1;
        char sidecode;
        int converted = std::fscanf(fp, " BASE%i,%i,%i,%i,%i,%i,%c:%n", &nbm, &nbk, &nwm, &nwk, &bmrank, &wmrank,
                                    &sidecode, &matched);
        if (converted == EOF || converted == 0) {
            result = lastfirstblock + lastcount;
            break;
        }
        if (converted < 7 || matched < 0) {
            std::printf("Error parsing!\n");
            dbnote("%s line %i: not a slice header: the rest of the file is not read", path, lineat(fp));
            break;
        }
        int side = sidecode == 'b' ? 0 : 1;
        // Numbers the table has no place for are refused; nothing is
        // written outside it.
        bool valid = inrange(nbm, 4) && inrange(nbk, 4) && inrange(nwm, 4) && inrange(nwk, 4) && inrange(bmrank, 6) &&
                     inrange(wmrank, 6);
        int c = std::fgetc(fp);
        if (c != EOF && std::isdigit(c)) {
            std::ungetc(c, fp);
            int firstblock = 0, startbyte = laststartbyte;
            int pair = std::fscanf(fp, "%d/%d", &firstblock, &startbyte);
            if (pair < 2 && std::fgetc(fp) == EOF) {
                std::printf("Bad line\n");
                dbnote("%s line %i: no first block and start byte: the rest of the file is not read", path, lineat(fp));
                break;
            }
            laststartbyte = startbyte;
            int count = 1;
            entries[0] = 0;
            bool ascending = true, full = false;
            int v;
            while (std::fscanf(fp, "%d", &v) == 1) {
                if (count + 1 >= maxidx) {
                    full = true;
                    break;
                }
                ascending = ascending && v > 0 && static_cast<uint32_t>(v) > entries[count - 1];
                entries[count++] = static_cast<uint32_t>(v);
            }
            if (full) {
                std::printf("reached maxidx\n");
                dbnote("%s line %i: more than %i blocks in one slice: the rest of the file is not read", path,
                       lineat(fp), maxidx - 1);
                break;
            }
            // A block past what the cache can address, a start outside a
            // block or a list out of order would send lookups outside
            // their block: such a slice is left out.
            bool fits = firstblock >= 0 && static_cast<long long>(blockbase) + firstblock + count <= maxblocks;
            if (!valid || !ascending || !inrange(startbyte, 1023) || !fits) {
                dbnote("%s line %i: slice BASE%i,%i,%i,%i,%i,%i,%c left out: %s", path, lineat(fp) - 1, nbm, nbk, nwm,
                       nwk, bmrank, wmrank, sidecode,
                       !valid       ? "no such slice"
                       : !ascending ? "block list out of order"
                       : !fits      ? "blocks beyond the database"
                                    : "start byte outside its block");
                continue;
            }
            DbSlice& s = dbslices[nbm][nbk][nwm][nwk][bmrank][wmrank][side];
            uint32_t* copy = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * count));
            if (!copy) {
                std::printf("malloc error for idx array!\n");
                break;
            }
            std::memcpy(copy, entries, sizeof(uint32_t) * count);
            std::free(s.index);
            s = {1, count, blockbase, firstblock, startbyte, 0, copy, filenumber};
            lastfirstblock = firstblock;
            lastcount = count;
        } else if (c == '+' || c == '-' || c == '=') {
            // A sign is the whole of the line: "-3/0 ..." is a data line
            // whose first block is negative, not a slice of losses.
            int next = std::fgetc(fp);
            if (next != EOF && !std::isspace(next)) {
                int line = lineat(fp);
                skipline(fp);
                dbnote("%s line %i: slice BASE%i,%i,%i,%i,%i,%i,%c left out: '%c%c' is neither a value nor a "
                       "first block",
                       path, line, nbm, nbk, nwm, nwk, bmrank, wmrank, sidecode, c, next);
                continue;
            }
            if (next != EOF)
                std::ungetc(next, fp);
            if (!valid) {
                dbnote("%s line %i: slice BASE%i,%i,%i,%i,%i,%i,%c left out: no such slice", path, lineat(fp), nbm, nbk,
                       nwm, nwk, bmrank, wmrank, sidecode);
                continue;
            }
            DbSlice& s = dbslices[nbm][nbk][nwm][nwk][bmrank][wmrank][side];
            std::free(s.index);
            s = {1, 0, 0, 0, 0, c == '+' ? DB_WIN : c == '-' ? DB_LOSS : DB_DRAW, nullptr, filenumber};
        } else {
            std::printf("Bad singlevalue line \n");
            dbnote("%s line %i: '%c' is neither a value nor a first block: the rest of the file is not read", path,
                   lineat(fp), c == EOF ? ' ' : c);
            result = 0;
            break;
        }
    }
    std::free(entries);
    std::fclose(fp);
    return result;
}
