// The text commands: the engine's name, about text and help file, the
// static evaluation of a position, get and set of the settings, and
// "session" for an evaluation or a thread count that holds for this load
// only and is never stored (a host's choice for one command).
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "board/piececounts.h"
#include "egdb/database.h"
#include "egdb/dbcache.h"
#include "eval/evaluation.h"
#include "interface/bookcommands.h"
#include "interface/dbcommands.h"
#include "interface/exports.h"
#include "interface/initengine.h"
#include "interface/parseposition.h"
#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "net/network.h"
#include "platform/alert.h"
#include "search/hashtable.h"
#include "search/searchthreads.h"

namespace {

constexpr int WORDSIZE = 256;  // a word has at most 255 characters

// The material table is indexed by piece counts up to this many.
constexpr int MAXOFAKIND = static_cast<int>(std::extent_v<decltype(materialtable)>) - 1;

constexpr const char* CREDITS = "an engine for 8x8 English draughts by the Tolm developers";

constexpr const char* CACHEALERT = "You must restart Velmora\nfor the change in the DB cache\nsize to take effect!";

struct CommandWord {
    char text[WORDSIZE];
    int overlong;  // longer than its buffer: kept empty, so it means nothing
};

struct Words {
    CommandWord w1, w2, w3;
    const char* rest;  // what follows the second word, from its next word on
};

// Reads the next whitespace-separated word of s; returns where it ends.
const char* readword(const char* s, CommandWord* w)
{
    while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s)))
        s++;
    int n = 0;
    w->overlong = 0;
    for (; *s != '\0' && !std::isspace(static_cast<unsigned char>(*s)); s++) {
        if (n < WORDSIZE - 1)
            w->text[n++] = *s;
        else
            w->overlong = 1;
    }
    w->text[w->overlong ? 0 : n] = '\0';
    return s;
}

// A whole decimal int, sign allowed; anything else is not a value.
int readnumber(const CommandWord& w, int* value)
{
    if (w.text[0] == '\0')
        return 0;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(w.text, &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return 0;
    *value = static_cast<int>(v);
    return 1;
}

// Answers a number.
int number(char* text, int value, int result = 1)
{
    std::snprintf(text, TEXTSIZE, "%i", value);
    return result;
}

int namecommand(const Words&, char* text)
{
    if (!enginestarted)
        initengine(text);
    std::snprintf(text, TEXTSIZE, "Tolm %s", VERSIONTEXT);
    return 1;
}

int aboutcommand(const Words&, char* text)
{
    if (!enginestarted)
        initengine(text);
    std::snprintf(text, TEXTSIZE,
                  "Tolm %s\n%s\n\nrecompiled for 64 bit March 2021\n\nUsing %i-piece databases\nUsing %i MB for "
                  "database cache\nUsing %i MB for the hashtable\nEvaluation: %s (%s)\n\nCompile options:%s%s%s%s",
                  versionstring, CREDITS, maxpieces, cacheblocks / 1024, hashsize, evaluationname(), networkstatus,
                  "\n    - ETC", "\n    - MTD", "\n    - IID", "\n    - XPV");
    return 1;
}

int helpcommand(const Words&, char* text)
{
    std::snprintf(text, TEXTSIZE, "tolmpn.htm");
    return 1;
}

// Does not start the engine: before the start-up the tables it reads are
// empty and so are its figures.
int staticevaluationcommand(const Words& words, char* text)
{
    // A position string cut short would be a different position; and more
    // pieces of a kind than the material table counts have no evaluation.
    if (words.w2.overlong)
        return 0;
    Position p;
    int colour;
    parseposition(words.w2.text, &p, &colour);
    if (std::popcount(p.bm) > MAXOFAKIND || std::popcount(p.bk) > MAXOFAKIND || std::popcount(p.wm) > MAXOFAKIND ||
        std::popcount(p.wk) > MAXOFAKIND)
        return 0;
    setpiececounts(p);
    int error = 0;
    // The figures are the hand-written evaluation's, whichever is in use.
    const Network* inuse = activenetwork;
    activenetwork = nullptr;
    int total = evaluation(p, colour, -2000, 2000, &error);
    activenetwork = inuse;
    int material = materialtable[bmcount][bkcount][wmcount][wkcount];
    int halve = 0;
    int positional = positionalevaluation(p, colour, &error, &halve);
    std::snprintf(text, TEXTSIZE, "static evaluation is: \nTotal: %i\nMaterial: %i\nPositional: %i\nError: %i", total,
                  material, positional, error);
    return 1;
}

// A size that cannot be had leaves the table as it is, and the reply names
// the size in force.
int sethashsize(const Words& words, char* text)
{
    int mb;
    int saved = 1;
    // Game programs send the size they read, before the start-up: the
    // table this makes is the one the start-up keeps, and a size already in
    // force is neither made again nor stored again (over a value another
    // process may have stored since).
    if (readnumber(words.w3, &mb) && validhashsize(mb)) {
        bool inforce = hashtable != nullptr && hashentries == mb * 131072;
        if (inforce || resizehashtable(mb * 131072)) {
            if (mb != hashsize)
                saved = savesetting(HASHSIZEVALUE, mb);
            hashsize = mb;
        }
    }
    std::snprintf(text, TEXTSIZE, "hash size set to %i%s%s", hashsize, saved ? "" : "; ", saved ? "" : NOTSAVEDTEXT);
    return 1;
}

// The cache keeps its size until the next load; a value that is no size
// changes nothing.
int setdbmbytes(const Words& words, char* text)
{
    int mb;
    if (!readnumber(words.w3, &mb) || !validdbmbytes(mb) || mb == dbmbytes)
        return 1;
    dbmbytes = mb;
    int saved = savesetting(DBMBYTESVALUE, dbmbytes);
    std::snprintf(text, TEXTSIZE, "database cache size set to %i%s%s", dbmbytes, saved ? "" : "; ",
                  saved ? "" : NOTSAVEDTEXT);
    showalert("Alert", CACHEALERT);
    return 1;
}

int setbook(const Words& words, char* text)
{
    int value;
    if (readnumber(words.w3, &value)) {
        usebook = value;
        if (!savesetting(USEBOOKVALUE, usebook))
            std::snprintf(text, TEXTSIZE, "book set to %i; %s", usebook, NOTSAVEDTEXT);
    }
    return 1;
}

// "classic" or "net"; "spec", the hand-written evaluation's first name, is
// still taken, so that old scripts keep working. Asking for the network
// where none could be loaded keeps the hand-written evaluation and says
// why; the setting is kept, so a network installed later is used from the
// next load on. store 0: for this load only ("session"), nothing written.
int chooseeval(const Words& words, char* text, int store)
{
    int value;
    if (std::strcmp(words.w3.text, "classic") == 0 || std::strcmp(words.w3.text, "spec") == 0)
        value = EVAL_CLASSIC;
    else if (std::strcmp(words.w3.text, "net") == 0)
        value = EVAL_NET;
    else
        return 0;
    // Before the start-up only the network is read, so that the table is
    // still made at the size the host sets next.
    if (!enginestarted && loadednetwork == nullptr)
        loadnetwork(text);
    evalsetting = value;
    chooseevaluation();
    int saved = store ? savesetting(EVALVALUE, evalsetting) : 1;
    int length = value == EVAL_NET && activenetwork == nullptr
                     ? std::snprintf(text, TEXTSIZE, "eval set to net, but classic is in use: %s", networkstatus)
                     : std::snprintf(text, TEXTSIZE, "eval set to %s", evaluationname());
    if (!saved)
        std::snprintf(text + length, static_cast<size_t>(TEXTSIZE - length), "; %s", NOTSAVEDTEXT);
    return 1;
}

int seteval(const Words& words, char* text)
{
    return chooseeval(words, text, 1);
}

int sessioneval(const Words& words, char* text)
{
    return chooseeval(words, text, 0);
}

// 1 to the processors this process may run on (maxsearchthreads). After
// the start-up the helper threads change at once, or when the search
// running on another thread ends; before it they start with the engine. A
// count set while the start-up runs on another thread is taken by whichever
// of the two sees the other's step (the setting is stored before the
// started flag is looked at, and the start-up looks again after raising
// it). A number out of range changes nothing, and the reply names the
// count in force. A count already in force is not stored again, unless it
// holds for this load only. store 0: for this load only ("session").
int choosethreads(const Words& words, char* text, int store)
{
    int threads;
    int saved = 1;
    if (readnumber(words.w3, &threads) && validthreads(threads) &&
        (threads != threadsetting || (store && threadsforsession))) {
        threadsetting = threads;
        threadsforsession = !store;
        if (enginestarted)
            asksearchthreads(threads);
        if (store)
            saved = savesetting(THREADSVALUE, threads);
    } else {
        threads = threadsetting;
    }
    std::snprintf(text, TEXTSIZE, "threads set to %i%s%s", threads, saved ? "" : "; ", saved ? "" : NOTSAVEDTEXT);
    return 1;
}

int setthreads(const Words& words, char* text)
{
    return choosethreads(words, text, 1);
}

int sessionthreads(const Words& words, char* text)
{
    return choosethreads(words, text, 0);
}

// The threads searches use: those running once the engine has started,
// else the setting.
int getthreads(const Words&, char* text)
{
    return number(text, enginestarted ? searchthreadcount.load() : threadsetting.load());
}

// The evaluation in use, which is the setting's unless no network loaded.
int geteval(const Words&, char* text)
{
    if (!enginestarted && loadednetwork == nullptr)
        loadnetwork(text);
    std::snprintf(text, TEXTSIZE, "%s", evaluationname());
    return 1;
}

int gethashsize(const Words&, char* text)
{
    return number(text, hashsize);
}

int getdbmbytes(const Words&, char* text)
{
    return number(text, cacheblocks / 1024);
}

int getbook(const Words&, char* text)
{
    return number(text, usebook);
}

// The settings as held, a value set for this load only included: for the
// cache, the size asked for, which "get" does not answer (it answers the
// cache in use, none before the start-up); for the evaluation, the one
// asked for, which "get" does not answer either when no network could be
// loaded.
int setting(const Words& words, char* text)
{
    if (std::strcmp(words.w2.text, "eval") == 0) {
        std::snprintf(text, TEXTSIZE, "%s", evalsetting == EVAL_NET ? "net" : "classic");
        return 1;
    }
    if (std::strcmp(words.w2.text, "hashsize") == 0)
        return number(text, hashsize);
    if (std::strcmp(words.w2.text, "dbmbytes") == 0)
        return number(text, dbmbytes);
    if (std::strcmp(words.w2.text, "book") == 0)
        return number(text, usebook);
    if (std::strcmp(words.w2.text, "threads") == 0)
        return number(text, threadsetting);
    return 0;
}

int getprotocolversion(const Words&, char* text)
{
    return number(text, 2);
}

int getgametype(const Words&, char* text)
{
    return number(text, 21);
}

// Answered, but reported as not handled: the engine gives no score lists.
int getallscores(const Words&, char* text)
{
    return number(text, 0, 0);
}

int dbinfo(const Words&, char* text)
{
    return dbinfocommand(text);
}

int dblookupword(const Words& words, char* text)
{
    if (words.w2.overlong)
        return 0;
    return dblookupcommand(words.w2.text, text);
}

int dbrefuse(const Words& words, char* text)
{
    if (words.w2.overlong)
        return 0;
    return dbrefusecommand(words.w2.text, words.rest, text);
}

// What the start-up made of the network file, read now when the engine
// has not started: "network NAME loaded" or "no network (why)".
int netinfo(const Words&, char* text)
{
    if (!enginestarted && loadednetwork == nullptr)
        loadnetwork(text);
    std::snprintf(text, TEXTSIZE, "%s", networkstatus);
    return 1;
}

int bookinfo(const Words&, char* text)
{
    return bookinfocommand(text);
}

int booklookup(const Words& words, char* text)
{
    if (words.w2.overlong)
        return 0;
    return booklookupcommand(words.w2.text, text);
}

int lastreport(const Words&, char* text)
{
    return lastreportcommand(text);
}

struct Command {
    const char* w1;
    const char* w2;  // null: the second word is not looked at
    int (*run)(const Words& words, char* text);
};

const Command commands[] = {
    {"name", nullptr, namecommand},
    {"about", nullptr, aboutcommand},
    {"help", nullptr, helpcommand},
    {"staticevaluation", nullptr, staticevaluationcommand},
    {"set", "hashsize", sethashsize},
    {"set", "dbmbytes", setdbmbytes},
    {"set", "book", setbook},
    {"set", "eval", seteval},
    {"set", "threads", setthreads},
    {"session", "eval", sessioneval},
    {"session", "threads", sessionthreads},
    {"get", "hashsize", gethashsize},
    {"get", "dbmbytes", getdbmbytes},
    {"get", "book", getbook},
    {"get", "eval", geteval},
    {"get", "threads", getthreads},
    {"get", "protocolversion", getprotocolversion},
    {"get", "gametype", getgametype},
    {"get", "allscores", getallscores},
    {"dbinfo", nullptr, dbinfo},
    {"dblookup", nullptr, dblookupword},
    {"dbrefuse", nullptr, dbrefuse},
    {"bookinfo", nullptr, bookinfo},
    {"booklookup", nullptr, booklookup},
    {"netinfo", nullptr, netinfo},
    {"lastreport", nullptr, lastreport},
    {"setting", nullptr, setting},
};

}  // namespace

TOLM_EXPORT int enginecommand(const char* command, char reply[TOLM_REPLYSIZE])
{
    loadsettings();
    if (command == nullptr || reply == nullptr)
        return 0;
    // The contract's command buffer holds TOLM_COMMANDSIZE bytes: a command
    // without its NUL there ends where the buffer does.
    char bounded[TOLM_COMMANDSIZE + 1];
    size_t length = strnlen(command, TOLM_COMMANDSIZE);
    std::memcpy(bounded, command, length);
    bounded[length] = '\0';
    Words words;
    words.rest = readword(readword(bounded, &words.w1), &words.w2);
    readword(words.rest, &words.w3);
    while (std::isspace(static_cast<unsigned char>(*words.rest)))
        words.rest++;
    for (const Command& c : commands)
        if (std::strcmp(words.w1.text, c.w1) == 0 && (c.w2 == nullptr || std::strcmp(words.w2.text, c.w2) == 0))
            return c.run(words, reply);
    return 0;
}
