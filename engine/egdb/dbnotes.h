// What start-up of the database had to say: files skipped, slices left
// out and why. dbinfo shows it; the printed diagnostics go nowhere a host
// sees.
#pragma once

// Adds one line (printf format, no newline) to the notes and prints it.
void dbnote(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same, also appended to dberr.txt: a fault in the installed files.
void dbfault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The notes, one a line, "" for none.
const char* dbnotestext();

void cleardbnotes();
