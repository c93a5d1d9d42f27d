#include "interface/settings.h"

#include <cstdio>

#include "platform/settingsstore.h"
#include "platform/threads.h"

int hashsize = 8;
int dbmbytes = 64;
int usebook = 3;
int evalsetting = EVAL_CLASSIC;
int threadsetting = 1;

char versionstring[32];

static int settingsloaded;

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
    return threads >= 1 && threads <= processorcount();
}

static void readsetting(const char* name, int* setting, int (*valid)(int))
{
    int value = *setting;
    if (readsettingvalue(name, &value) && (valid == nullptr || valid(value)))
        *setting = value;
}

void loadsettings()
{
    if (settingsloaded)
        return;
    settingsloaded = 1;
    std::snprintf(versionstring, sizeof versionstring, "%s", VERSIONTEXT);
    int created = 0;
    if (!opensettingskey(SETTINGSKEY, &created))
        return;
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
    readsetting(THREADSVALUE, &threadsetting, validthreads);
    writesettingtext(VERSIONVALUE, versionstring);
    closesettingskey();
}

int savesetting(const char* name, int value)
{
    int created = 0;
    if (!opensettingskey(SETTINGSKEY, &created))
        return 0;
    int written = writesettingvalue(name, value);
    closesettingskey();
    return written;
}
