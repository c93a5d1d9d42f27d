// Database files a host found damaged by a check the engine does not make
// (their checksums, which take reading every byte): they are not used.
// Hosts that make no such check never call this, and the engine reads
// every file as before.
#pragma once

// Takes the file named (as in db/: "db5.cpr", "db8_2121.idx") out of use
// for the host's reason: a data file's slices in blocks answer unknown, an
// index file's every slice does. Holds from the next start-up on, and at
// once when the database is loaded already. Returns 0 for a name that is
// no database file.
int refusedbfile(const char* name, const char* reason);

// At start-up, once the index files are read: leaves out the slices of
// the refused files, each file with a note (also in dberr.txt).
void leaveoutrefusedfiles();

// Forgets every refusal; dbrelease calls it.
void clearrefusedfiles();
