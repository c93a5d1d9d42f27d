/*
 * Builds the replies about the endgame database from the tables the start-up fills. The
 * installation report and the lookup start the engine first if needed, because they read what it
 * loads; the refusal and the last report do not start it here. The installation report grows piece
 * by piece in text with n as its running length, while a lookup rules out captures and too many
 * pieces before it asks dblookup.
 */
#include "interface/dbcommands.h"

#include <cstdio>
#include <cstring>

#include "board/captures.h"
#include "egdb/database.h"
#include "egdb/dbcache.h"
#include "egdb/dbnotes.h"
#include "egdb/dbslices.h"
#include "egdb/installation.h"
#include "egdb/refusedfiles.h"
#include "interface/analyze.h"
#include "interface/commandposition.h"
#include "interface/initengine.h"
#include "interface/textbuffer.h"

namespace {

// The notes without their last newline.
int notelength()
{
    int n = static_cast<int>(std::strlen(dbnotestext()));
    // Empty notes give 0, because printf treats a negative precision as none given.
    return n > 0 ? n - 1 : 0;
}

}  // namespace

int dbinfocommand(char* text)
{
    if (!enginestarted)
        initengine(text);
    if (maxpieces == 0) {
        std::snprintf(text, TEXTSIZE, "no endgame database installed (no db/db2.idx)%s%.*s", *dbnotestext() ? "\n" : "",
                      notelength(), dbnotestext());
        return 1;
    }
    int slices[DBFILES] = {0}, single[DBFILES] = {0};
    forallslices([&](const DbSlice& s) {
        if (s.present && s.file >= 0 && s.file < DBFILES) {
            // A slice of one value counts in both arrays, so single[f] never exceeds slices[f].
            slices[s.file]++;
            single[s.file] += s.value != 0;
        }
    });
    int cached = 0;
    // A slot with a negative block number holds nothing; without a slot array the loop ends at
    // once and cached stays 0.
    for (int i = 0; cacheslots && i < cacheblocks; i++)
        cached += cacheslots[i].block >= 0;
    // snprintf returns the length it wanted to write, so n can pass TEXTSIZE when the reply is
    // cut. Each later append tests n first, since a negative TEXTSIZE - n would turn into a huge
    // size.
    int n = std::snprintf(text, TEXTSIZE, "maxpieces %i, maxperside %i\n", maxpieces, maxperside);
    int total = 0;
    for (int f = 0; f < 6 && n < TEXTSIZE; f++) {
        if (dbfilebase[f] < 0)
            continue;
        total += dbfileblocks[f];
        n += std::snprintf(text + n, TEXTSIZE - n, "db%i: %i slices (%i of one value), %i blocks%s\n", f + 2, slices[f],
                           single[f], dbfileblocks[f], dbfp[f] ? "" : ", data file missing");
    }
    // The fifteen 8-piece files in one line, which the reply has room for,
    // with the files that are not there named.
    if (maxpieces == 8 && n < TEXTSIZE) {
        int files = 0, allslices = 0, allsingle = 0, blocks = 0;
        char missing[TEXTSIZE] = "";
        int m = 0;
        for (int f = 6; f < DBFILES; f++) {
            int bm, bk, wm, wk;
            eightpiececounts(f - 6, &bm, &bk, &wm, &wk);
            // The first name follows "; ", later ones ", ". A file whose index was read but whose
            // data is missing is named here and still counted below.
            if ((dbfilebase[f] < 0 || !dbfp[f]) && m < TEXTSIZE)
                m += std::snprintf(missing + m, TEXTSIZE - m, "%sdb8_%i%i%i%i %s", m ? ", " : "; ", bm, bk, wm, wk,
                                   dbfilebase[f] < 0 ? "index not read" : "data file missing");
            if (dbfilebase[f] < 0)
                continue;
            files++;
            allslices += slices[f];
            allsingle += single[f];
            blocks += dbfileblocks[f];
        }
        total += blocks;
        n += std::snprintf(text + n, TEXTSIZE - n, "db8: %i of 15 files, %i slices (%i of one value), %i blocks%s\n",
                           files, allslices, allsingle, blocks, missing);
    }
    if (n < TEXTSIZE)
        n += std::snprintf(text + n, TEXTSIZE - n, "cache: %i blocks (%i MB), holding %i of the %i blocks", cacheblocks,
                           cacheblocks / 1024, cached, total);
    // Every reason start-up gave: files skipped, slices left out.
    if (n < TEXTSIZE && *dbnotestext())
        std::snprintf(text + n, TEXTSIZE - n, "\n%.*s", notelength(), dbnotestext());
    return 1;
}

int dblookupcommand(const char* position, char* text)
{
    Position p;
    int colour;
    // This comes before the piece count is compared, because the start-up it may run is what sets
    // maxpieces.
    if (!commandposition(position, &p, &colour, text))
        return 0;
    // Stands when there are more than maxpieces pieces, or when the lookup gives none of the three
    // values below.
    const char* answer = "unknown";
    int pieces = __builtin_popcount(p.bm | p.bk | p.wm | p.wk);
    // The database holds no position with a capture on the board: the
    // search plays captures out before it asks.
    if (testcapture(p, BLACK) || testcapture(p, WHITE))
        answer = testcapture(p, colour) ? "not covered: the side to move has a capture"
                                        : "not covered: the side not to move has a capture pending";
    else if (pieces <= maxpieces) {
        switch (dblookup(p, colour == BLACK ? 0 : 1, 0)) {
        case DB_WIN:
            answer = "win";
            break;
        case DB_LOSS:
            answer = "loss";
            break;
        case DB_DRAW:
            answer = "draw";
            break;
        default:
            break;
        }
    }
    std::snprintf(text, TEXTSIZE, "%s", answer);
    return 1;
}

int dbrefusecommand(const char* name, const char* reason, char* text)
{
    if (!refusedbfile(name, reason)) {
        std::snprintf(text, TEXTSIZE, "no database file '%.64s'", name);
        return 0;
    }
    std::snprintf(text, TEXTSIZE, "db/%s is not used", name);
    return 1;
}

int lastreportcommand(char* text)
{
    // Copied through "%s" so that a percent sign in the report is not read as a format.
    std::snprintf(text, TEXTSIZE, "%s", analysistext);
    return 1;
}
