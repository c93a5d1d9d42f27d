// The engine's settings and its about text, through its text commands.
#include <climits>
#include <cstdio>
#include <string>

#include "host/common.h"
#include "host/shown.h"
#include "host/engine.h"
#include "host/verbs.h"

namespace {

struct Setting {
    const char* name;
    int low, high;  // what the engine accepts; it would leave the setting as it is otherwise
};

const Setting settings[] = {
    {"hashsize", 1, 2047},
    {"dbmbytes", 0, 2047},
    {"book", INT_MIN, INT_MAX},
};

const char* const USAGE = "usage: tolm config [get NAME | set NAME VALUE], NAME one of hashsize, dbmbytes, book";

// The pointer returned is into settings itself, which lets configverb pick out its row by
// comparing addresses; null means the name is not in the table.
const Setting* findsetting(const std::string& name)
{
    for (const Setting& s : settings)
        if (name == s.name)
            return &s;
    return nullptr;
}

// Sends one command; reply is empty when the engine writes none.
bool command(const Engine* engine, const std::string& text, std::string* reply)
{
    char buffer[TOLM_REPLYSIZE] = "";
    bool handled = engine->enginecommand(text.c_str(), buffer) != 0;
    // The last byte is forced to zero, so a reply that fills the whole buffer still ends as a
    // string.
    buffer[TOLM_REPLYSIZE - 1] = '\0';
    *reply = buffer;
    return handled;
}

int refused(const std::string& text)
{
    std::fprintf(stderr, "tolm: the engine does not handle '%s'\n", text.c_str());
    return 1;
}

}  // namespace

// Sorts the words into list, get or set, then checks the name and the value, and asks for the
// engine when all of that has passed. A set sends one command; list and get share the loop at the
// end, which stops at the first command the engine does not handle.
int configverb(const Args& args)
{
    bool list = args.empty();
    bool get = args.size() == 2 && args[0] == "get";
    bool set = args.size() == 3 && args[0] == "set";
    if (!list && !get && !set)
        return fail(USAGE);
    // A bare list has no args[1] to look at, so setting is null there; past the next check it is
    // non-null for get and set.
    const Setting* setting = list ? nullptr : findsetting(args[1]);
    if (!list && setting == nullptr)
        return fail("unknown setting '" + shown(args[1]) + "': " + USAGE);
    int value = 0;
    if (set && !readint(args[2], setting->low, setting->high, &value))
        return fail(std::string(setting->name) + " must be a whole number from " + std::to_string(setting->low) +
                    " to " + std::to_string(setting->high) + ", not '" + shown(args[2]) + "'");
    const Engine* engine = requireengine("enginecommand", false);
    if (engine == nullptr)
        return 1;
    std::string text, reply;
    if (set) {
        // For hashsize and 64 the text is "set hashsize 64", built from the parsed number and not
        // from the word typed.
        text = std::string("set ") + setting->name + " " + std::to_string(value);
        if (!command(engine, text, &reply))
            return refused(text);
        // The value holds for this run only when the file could not take it.
        if (reply.find("not saved") != std::string::npos) {
            std::fprintf(stderr, "tolm: %s\n", reply.c_str());
            return 1;
        }
        if (!reply.empty())
            std::printf("%s\n", reply.c_str());
        return 0;
    }
    for (const Setting& s : settings) {
        // With list nothing is skipped; with get just the row found above goes through, and its
        // value is printed without the name.
        if (get && &s != setting)
            continue;
        text = std::string("get ") + s.name;
        if (!command(engine, text, &reply))
            return refused(text);
        if (list)
            std::printf("%s %s\n", s.name, reply.c_str());
        else
            std::printf("%s\n", reply.c_str());
    }
    return 0;
}

int aboutverb(const Args& args)
{
    if (!args.empty())
        return fail("usage: tolm about");
    const Engine* engine = requireengine("enginecommand", false);
    if (engine == nullptr)
        return 1;
    std::string reply;
    if (!command(engine, "about", &reply))
        return refused("about");
    std::printf("%s\n", reply.c_str());
    return 0;
}
