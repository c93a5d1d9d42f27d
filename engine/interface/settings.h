// The engine's five settings, persisted between loads in the per-user
// settings store under SETTINGSKEY.
#pragma once

#include <atomic>

extern int hashsize;     // transposition table in MB, as last set or read
extern int dbmbytes;     // database cache in MB, read by the start-up
extern int usebook;      // 0: no book; otherwise how the book move is chosen
extern int evalsetting;  // EVAL_CLASSIC or EVAL_NET: the evaluation asked for
// Search threads asked for, 1 to maxsearchthreads(): a host may set it from
// one thread while another starts the engine.
extern std::atomic<int> threadsetting;

// The thread count was set for this load only by a "session" command,
// not stored: a later "set" of the same count stores it all the same.
// ("set eval" stores whatever it is asked.)
extern int threadsforsession;

constexpr int EVAL_CLASSIC = 0;  // the hand-written evaluation, the default
constexpr int EVAL_NET = 1;      // the network, where one is loaded

// The engine's version text, copied in when the settings are first read.
constexpr const char* VERSIONTEXT = "Palvenorth 1.04k";
extern char versionstring[32];

constexpr const char* SETTINGSKEY = "Software\\Brelmark\\TolmPN";
constexpr const char* HASHSIZEVALUE = "Hashsize";
constexpr const char* DBMBYTESVALUE = "DBcachesize";
constexpr const char* USEBOOKVALUE = "Use Book";
constexpr const char* EVALVALUE = "Eval";
constexpr const char* THREADSVALUE = "Threads";
constexpr const char* VERSIONVALUE = "Version";

// Sizes in MB whose byte counts stay below 2^31, as the table and cache
// arithmetic needs. A table needs at least 1 MB; a cache of 0 MB asks for
// the smallest one the database allows.
int validhashsize(int mb);
int validdbmbytes(int mb);
int valideval(int value);
// 1 to maxsearchthreads(): the processors this process may run on.
int validthreads(int threads);

// Once per load: reads the stored settings, or stores the defaults where
// nothing is stored yet, and records the version. A stored value that is
// missing, unreadable or out of range leaves its setting as it is. Callers
// on other threads wait until it is done.
void loadsettings();

// Writes one setting back to the store at once; 0 when it could not be
// stored (the setting holds for this load all the same). Writes from
// several threads take turns.
int savesetting(const char* name, int value);

// What a set command adds to its reply when the value was not stored.
constexpr const char* NOTSAVEDTEXT = "not saved: the settings file cannot be written";
