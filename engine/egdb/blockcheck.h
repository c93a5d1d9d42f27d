// The start-up check of the data files: every block of every slice must
// decode to exactly the positions its index gives it. A damaged block is
// found here instead of answering lookups with wrong values.
#pragma once

// Checks each open data file against the slices of its index; a file that
// fails loses its slices in blocks (they answer unknown), with the reason in
// the notes and dberr.txt. Returns the number of files that failed.
int checkdatafiles();

// 1 (the default): start-up runs the check. Tests of the lookup's own
// guards against files that disagree with their index turn it off.
extern int dbcheckblocks;
