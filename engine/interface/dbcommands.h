// Text commands about the endgame database, for hosts that show what is
// installed or ask for the exact value of an ending, and the last report
// line of an analysis, whose buffer is the engine's own.
#pragma once

// "dbinfo": the installation, its files and the cache.
int dbinfocommand(char* text);

// "dblookup POSITION": win, loss, draw or unknown for the side to move, as
// the search would find it (no capture for either side). A POSITION that is
// not a FEN (parsepositionstrict) is refused: 0, "not a position".
int dblookupcommand(const char* position, char* text);

// "dbrefuse FILE REASON": the host found FILE of db/ damaged (its checksum
// differs from the list beside it); the engine does not use it. Sent before
// the start-up it holds from there; afterwards it holds at once. 0, "no
// database file 'FILE'" for a name that is none.
int dbrefusecommand(const char* name, const char* reason, char* text);

// "lastreport": the report line of the last analysis.
int lastreportcommand(char* text);
