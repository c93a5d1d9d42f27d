/*
 * Keeps a table of refused database files and takes their slices out of use. A name is resolved to
 * an entry and a kind, the refusal is stored there, and it is applied on the spot only when the
 * database is loaded. Otherwise it waits until start-up replays the table over the slices.
 */
#include "egdb/refusedfiles.h"

#include <cstdio>
#include <cstring>

#include "egdb/database.h"
#include "egdb/dbnotes.h"
#include "egdb/dbslices.h"
#include "egdb/installation.h"
#include "platform/pathseparator.h"

namespace {

constexpr int REASONSIZE = 200;

struct Refusal {
    int refused;  // the index file, the data file
    char reason[REASONSIZE];
};

// [entry][0 index file, 1 data file], entries as in dbfp.
Refusal refusals[DBFILES][2];

// The entry and kind of a database file name; false for another name.
bool findfile(const char* name, int* entry, int* data)
{
    char path[64];
    for (int kind = 0; kind < 2; kind++) {
        const char* extension = kind == 0 ? "idx" : "cpr";
        // Whole strings are compared, so a directory prefix or trailing text makes no match. The
        // name db5.cpr gives entry 3 and data 1.
        for (int n = 2; n <= 7; n++) {
            std::snprintf(path, sizeof path, "db%i.%s", n, extension);
            if (std::strcmp(name, path) == 0) {
                *entry = n - 2;
                *data = kind;
                return true;
            }
        }
        for (int f = 0; f < EIGHTPIECEFILES; f++) {
            // eightpiecename writes the directory too; path + 3 skips it to compare the bare name.
            eightpiecename(f, extension, path, sizeof path);
            if (std::strcmp(name, path + 3) == 0) {
                *entry = 6 + f;
                *data = kind;
                return true;
            }
        }
    }
    return false;
}

void filepath(int entry, int data, char* path, int size)
{
    const char* extension = data ? "cpr" : "idx";
    if (entry < 6)
        std::snprintf(path, static_cast<size_t>(size), "db" PATHSEP "db%i.%s", entry + 2, extension);
    else
        eightpiecename(entry - 6, extension, path, size);
}

// Leaves out the slices the refusal covers, with its note.
void apply(int entry, int data)
{
    // An index file's refusal takes every present slice of the entry, a data file's only those
    // whose value is 0.
    forallslices([&](DbSlice& s) {
        if (s.present && s.file == entry && (!data || s.value == 0))
            leaveoutslice(s);
    });
    char path[64];
    filepath(entry, data, path, sizeof path);
    dbfault("%s is not used (%s): its %s answer unknown", path, refusals[entry][data].reason,
            data ? "slices in blocks" : "slices");
}

}  // namespace

int refusedbfile(const char* name, const char* reason)
{
    int entry, data;
    if (name == nullptr || !findfile(name, &entry, &data))
        return 0;
    Refusal& r = refusals[entry][data];
    r.refused = 1;
    // The reason goes into the notes and a log: printable characters only.
    int n = 0;
    // Stops at 199 characters to leave room for the terminator. A null reason counts as empty and
    // gets the stock text below.
    for (const char* c = reason ? reason : ""; *c && n < REASONSIZE - 1; c++)
        r.reason[n++] = *c >= ' ' && *c <= '~' ? *c : '?';
    r.reason[n] = 0;
    if (n == 0)
        std::snprintf(r.reason, sizeof r.reason, "refused by the host");
    // With maxpieces at 0 the refusal is only stored, and leaveoutrefusedfiles applies it later.
    if (maxpieces > 0)
        apply(entry, data);
    return 1;
}

void leaveoutrefusedfiles()
{
    for (int entry = 0; entry < DBFILES; entry++)
        for (int data = 0; data < 2; data++)
            if (refusals[entry][data].refused)
                apply(entry, data);
}

void clearrefusedfiles()
{
    for (auto& entry : refusals)
        for (Refusal& r : entry)
            r = Refusal{};
}
