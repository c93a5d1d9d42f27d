#include "interface/settings.h"

#include <cstdio>

#include "platform/settingsstore.h"
#include "platform/threads.h"
#include "search/searchthreads.h"

int hashsize = 8;
int dbmbytes = 64;
int usebook = 3;
int evalsetting = EVAL_CLASSIC;
std::atomic<int> threadsetting{1};
int threadsforsession;

char versionstring[32];

// 2047 MB is 2,146,435,072 bytes, just below 2^31 = 2,147,483,648; 2048 MB would reach it.
constexpr int MAXMB = 2047;

int validhashsize(int mb)
{
    return mb >= 1 && mb <= MAXMB;
}

int validdbmbytes(int mb)
{
    return mb >= 0 && mb <= MAXMB;
}

int valideval(int value)
{
    return value == EVAL_CLASSIC || value == EVAL_NET;
}

int validthreads(int threads)
{
    return threads >= 1 && threads <= maxsearchthreads();
}

// The store has one open key at a time: its users take turns.
static Lock* storelock()
{
    static Lock lock;
    static const int ready = (initlock(&lock), 1);
    (void)ready;
    return &lock;
}

// A null valid accepts any integer that could be read, as for usebook.
static void readsetting(const char* name, int* setting, int (*valid)(int))
{
    int value = *setting;
    if (readsettingvalue(name, &value) && (valid == nullptr || valid(value)))
        *setting = value;
}

static int readsettings()
{
    std::snprintf(versionstring, sizeof versionstring, "%s", VERSIONTEXT);
    int created = 0;
    if (!opensettingskey(SETTINGSKEY, &created))
        return 1;
    // A process starting beside this one may have stored a value since the
    // file was made: the defaults fill in only what is missing, and what
    // the store then holds is read.
    if (created) {
        addsettingvalue(HASHSIZEVALUE, hashsize);
        addsettingvalue(DBMBYTESVALUE, dbmbytes);
        addsettingvalue(USEBOOKVALUE, usebook);
        addsettingvalue(EVALVALUE, evalsetting);
        addsettingvalue(THREADSVALUE, threadsetting);
    }
    readsetting(HASHSIZEVALUE, &hashsize, validhashsize);
    readsetting(DBMBYTESVALUE, &dbmbytes, validdbmbytes);
    readsetting(USEBOOKVALUE, &usebook, nullptr);
    readsetting(EVALVALUE, &evalsetting, valideval);
    int threads = threadsetting;
    readsetting(THREADSVALUE, &threads, validthreads);
    threadsetting = threads;
    writesettingtext(VERSIONVALUE, versionstring);
    closesettingskey();
    return 1;
}

void loadsettings()
{
    // Once, whichever thread comes first; the others wait for it.
    static const int loaded = readsettings();
    (void)loaded;
}

int savesetting(const char* name, int value)
{
    takelock(storelock());
    int created = 0;
    int written = 0;
    if (opensettingskey(SETTINGSKEY, &created)) {
        written = writesettingvalue(name, value);
        closesettingskey();
    }
    droplock(storelock());
    return written;
}
