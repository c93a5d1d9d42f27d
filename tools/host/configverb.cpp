// The engine's settings and its about text, through its text commands.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/common.h"
#include "host/datafolders.h"
#include "host/enginelibrary.h"
#include "host/startnotices.h"
#include "host/threadrange.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/shown.h"
#include "search/searchthreads.h"

namespace {

struct Setting {
    const char* name;
    int low, high;                // what the engine accepts; it would leave the setting as it is otherwise
    const char* words = nullptr;  // a setting of named values: them, "a|b"; low and high do not apply
    const char* oldwords = "";    // values still taken from old scripts, never shown: "a|b"
};

const Setting settings[] = {
    {"hashsize", 1, 2047},      {"dbmbytes", 0, 2047},
    {"book", INT_MIN, INT_MAX}, {"eval", 0, 0, "classic|net", "spec"},
    {"threads", 1, MAXTHREADS},  // and at most the processors here: threadrange()
};

bool namedvalue(const Setting& s, const std::string& given)
{
    std::string words = std::string("|") + s.words + "|" + s.oldwords + "|";
    return !given.empty() && given.find('|') == std::string::npos && words.find("|" + given + "|") != std::string::npos;
}

const Setting* findsetting(const std::string& name)
{
    for (const Setting& s : settings)
        if (name == s.name)
            return &s;
    return nullptr;
}

int refused(const std::string& text)
{
    std::fprintf(stderr, "tolm: the engine does not handle '%s'\n", shown(text, 200).c_str());
    return 1;
}

}  // namespace

namespace {

// The setting as saved: the engine's "get dbmbytes" answers the cache in
// use instead, which is none until the engine starts. An engine without
// the "setting" command has its "get" answer.
bool savedvalue(const Engine* engine, const Setting& s, std::string* reply)
{
    return sendcommand(*engine, std::string("setting ") + s.name, reply) ||
           sendcommand(*engine, std::string("get ") + s.name, reply);
}

struct SetCall {
    const Engine* engine;
    std::string text, reply;
    bool handled;
};

// Sets one setting; the engine's alert about the cache (a message box
// where there are such) is said below in the command's own words.
int setone(const Engine* engine, const Setting& setting, const std::string& text, int value)
{
    SetCall call{engine, std::string("set ") + setting.name + " " + text, "", false};
    alertsaside(
        [](void* c) {
            SetCall* set = static_cast<SetCall*>(c);
            set->handled = sendcommand(*set->engine, set->text, &set->reply);
        },
        &call);
    if (!call.handled)
        return refused(call.text);
    // The value holds for this run only when the file could not take it.
    if (call.reply.find("not saved") != std::string::npos) {
        std::fprintf(stderr, "tolm: %s\n", call.reply.c_str());
        return 1;
    }
    std::string name = setting.name;
    if (name == "dbmbytes") {
        // The engine says nothing when the size is the one it has.
        std::printf("database cache size set to %d; it takes effect the next time the engine starts\n", value);
        return 0;
    }
    // A thread count beyond the processors is refused with the count in
    // force named.
    if (name == "threads" && call.reply.rfind("threads set to ", 0) == 0 &&
        std::atoi(call.reply.c_str() + 15) != value) {
        std::fprintf(stderr, "tolm: the engine keeps %s threads: it does not take %d; its searches take %s\n",
                     call.reply.c_str() + 15, value, threadrange().c_str());
        return 1;
    }
    // The engine confirms the hash size but not the book.
    if (call.reply.empty())
        std::printf("%s set to %d\n", setting.name, value);
    else
        std::printf("%s\n", call.reply.c_str());
    return 0;
}

}  // namespace

int configverb(const Args& args)
{
    VerbLine line("config", "The engine's settings: all of them, one, or one set (and saved in its settings file).");
    std::string action, name, given;
    line.app.add_option("get|set", action, "get one setting, or set one and save it (without it, every setting)");
    CLI::Option* named = line.app.add_option(
        "NAME", name,
        "hashsize (MB, 1 to 2047), dbmbytes (MB, 0 to 2047), book (0: none, else how its move is chosen) eval "
        "(classic: the hand-written evaluation, net: the network in engines/tolm.net) or threads: search threads, " +
            threadrange());
    // A negative book value reads as a value, not as an option.
    CLI::Option* valued = line.app.add_option("VALUE", given, "the value to set");
    int status;
    if (!line.read(args, &status))
        return status;
    bool list = action.empty();
    bool get = action == "get";
    bool set = action == "set";
    if (!list && !get && !set)
        return line.refuse("say get NAME or set NAME VALUE, not '" + shown(action) + "'");
    if ((get && (named->count() == 0 || valued->count() > 0)) || (set && valued->count() == 0))
        return line.refuse(get ? "get takes a NAME alone" : "set takes a NAME and a VALUE");
    const Setting* setting = list ? nullptr : findsetting(name);
    if (!list && setting == nullptr)
        return line.refuse("unknown setting '" + shown(name) + "', not one of hashsize, dbmbytes, book, eval, threads");
    int value = 0;
    if (set && setting->words != nullptr && !namedvalue(*setting, given))
        return line.refuse(std::string(setting->name) + " must be one of " + setting->words + ", not '" + shown(given) +
                           "'");
    int high = setting != nullptr && std::string(setting->name) == "threads" ? maxthreadshere() : 0;
    if (set && high > 0 && !readint(given, 1, high, &value))
        return line.refuse("threads must be a whole number from " + threadrange() + ", not '" + shown(given) + "'");
    if (set && setting->words == nullptr && !readint(given, setting->low, setting->high, &value))
        return line.refuse(std::string(setting->name) + " must be a whole number from " + std::to_string(setting->low) +
                           " to " + std::to_string(setting->high) + ", not '" + shown(given) + "'");
    const Engine* engine = requireengine("enginecommand", false);
    if (engine == nullptr)
        return EXIT_NOENGINE;
    if (set)
        return setone(engine, *setting, setting->words != nullptr ? given : std::to_string(value), value);
    std::string reply;
    for (const Setting& s : settings) {
        if (get && &s != setting)
            continue;
        if (!savedvalue(engine, s, &reply))
            return refused(std::string("get ") + s.name);
        if (list)
            std::printf("%s %s\n", s.name, reply.c_str());
        else
            std::printf("%s\n", reply.c_str());
    }
    if (list) {
        // What a started engine makes of the saved size, with the database
        // of the data folder: the engine starts for it.
        startquietly(*engine);
        if (sendcommand(*engine, "get dbmbytes", &reply))
            std::printf("in use: database cache %s MB\n", reply.c_str());
    }
    // The setting asks for the network, but the evaluation in use is not
    // the one it names: why.
    if (list || setting == findsetting("eval")) {
        std::string refusal = networkrefusal(*engine);
        if (!refusal.empty())
            std::fprintf(stderr, "tolm: %s\n", refusal.c_str());
    }
    return 0;
}

int aboutverb(const Args& args)
{
    VerbLine line("about", "The engine's about text: its name, version and what it found at start-up.");
    int status;
    if (!line.read(args, &status))
        return status;
    // Started quietly first: what the engine prints while it reads its
    // files is no part of the about text.
    const Engine* engine = requireengine("enginecommand");
    if (engine == nullptr)
        return EXIT_NOENGINE;
    std::string reply;
    if (!sendcommand(*engine, "about", &reply))
        return refused("about");
    std::printf("%s\n\n%s", reply.c_str(), folderlines().c_str());
    return 0;
}
