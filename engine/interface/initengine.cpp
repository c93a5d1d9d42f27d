#include "interface/initengine.h"

#include <cstdio>
#include <cstdlib>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "book/book.h"
#include "egdb/database.h"
#include "eval/evaluation.h"
#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "net/network.h"
#include "search/hashtable.h"
#include "search/searchthreads.h"

std::atomic<int> enginestarted{0};

static void say(char* text, const char* message)
{
    std::snprintf(text, TEXTSIZE, "%s", message);
}

void initengine(char* text)
{
    if (enginestarted)
        return;
    say(text, "creating logfile");
    say(text, "initializing database");
    maxpieces = dbinit(text);
    say(text, "loading book");
    loadbook(text);
    say(text, "loading network");
    loadnetwork(text);
    // The helper threads first: they clear the new table beside this one.
    asksearchthreads(threadsetting);
    say(text, "allocating hashtable");
    if (!allocatehashtable()) {
        // Ending the host quietly with success would hide the failure.
        std::fprintf(stderr, "tolm: cannot allocate the %d-entry transposition table\n", hashentries);
        std::exit(EXIT_FAILURE);
    }
    inithashkeys();
    initbitcount();
    initmaterialtable();
    initbackranktables();
    enginestarted = 1;
    // A count set on another thread since the helpers started, which saw
    // the engine not yet started and only stored it, is taken now.
    asksearchthreads(threadsetting);
}
