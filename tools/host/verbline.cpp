/*
 * Reads the command line of one verb. Options are registered on a CLI11 app, read() checks and
 * parses the arguments into the fields, and position() then turns the stored position text into a
 * board. Bad input goes through refuse(), which prints the reason and gives the usage exit code
 * for the caller to return. The validators at the end answer with an empty string to accept a
 * value, or with the reason to refuse it.
 */
#include "host/verbline.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "host/common.h"
#include "host/enginelibrary.h"
#include "host/gamefile.h"
#include "notation/shown.h"

// The repeat policy is set before the first add_option because CLI11 copies these defaults into an
// option as it is added; options a verb adds later get it too.
VerbLine::VerbLine(const std::string& verb, const std::string& about) : app(about, "tolm " + verb), verb_(verb)
{
    // Later values would silently replace earlier ones; a script that
    // repeats an option has made a mistake worth hearing about.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.get_formatter()->column_width(28);
    app.add_option("--engine", enginepath,
                   "the engine library (default libtolm.so beside tolm, else the installed one)")
        ->type_name("LIBRARY");
    app.add_option("--data", datafolder, "the folder holding db/ and engines/ (default $TOLM_DATA, else here)")
        ->type_name("FOLDER");
    app.add_flag("--verbose", verbose, "show the engine's own messages (what it reads at start-up) on standard error");
}

int VerbLine::refuse(const std::string& reason) const
{
    std::fprintf(stderr, "tolm %s: %s\n", verb_.c_str(), reason.c_str());
    return EXIT_USAGE;
}

// False means the command should end with *status, which is not always a failure: --help prints
// the help and leaves 0.
bool VerbLine::read(const Args& args, int* status)
{
    // An option given twice, whether as "--time 1" or "--time=1".
    std::map<std::string, int> seen;
    for (const std::string& a : args) {
        // What follows a bare "--" is positional, so it is not counted as an option.
        if (a == "--")
            break;
        if (a.rfind("--", 0) != 0)
            continue;
        // Without an '=' find returns npos and substr keeps the whole argument, so "--time" and
        // "--time=1" both count as "--time".
        std::string name = a.substr(0, a.find('='));
        // Options that gather one value a time (match --option) may repeat.
        const CLI::Option* option = app.get_option_no_throw(name);
        if (option && option->get_multi_option_policy() != CLI::MultiOptionPolicy::TakeAll && ++seen[name] == 2) {
            *status = refuse(name + " is given twice");
            return false;
        }
    }
    // CLI11's parse for a vector takes the arguments from the back, so they are handed over last
    // first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        *status = 0;
        return false;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        *status = refuse(shown(what, 200) + " (tolm " + verb_ + " --help lists the options)");
        return false;
    }
    // Has to follow the parse, which fills enginepath and datafolder.
    settlepaths();
    return true;
}

void VerbLine::addposition()
{
    app.add_option("POSITION", position_, "a FEN, or a PDN file: the position at the end of its game")->required();
    app.add_option("--game", game_, "the game of the PDN file (default 1)")->check(wholenumber(1, 1000000));
    app.add_option("--after", after_, "the position after move N of the game instead")->check(wholenumber(1, 100000));
}

// Needs addposition() before read(); together they fill the fields used here.
bool VerbLine::position(Position* p, int* colour, int* status) const
{
    std::string error;
    if (readsetup(position_, game_, after_, p, colour, &error))
        return true;
    *status = refuse(error);
    return false;
}

CLI::Validator seconds(double high)
{
    char range[64];
    std::snprintf(range, sizeof range, "a number of seconds above 0 and at most %g", high);
    std::string reason = range;
    return CLI::Validator(
        [high, reason](std::string& text) {
            char* end = nullptr;
            double v = std::strtod(text.c_str(), &end);
            // The whole text must be a number: "2.5" passes, "2s" stops at the 's', and empty text
            // converts nothing. The isfinite test refuses "nan", which would slip through both
            // comparisons.
            if (end == text.c_str() || *end != '\0' || !std::isfinite(v) || v <= 0 || v > high)
                return "takes " + reason + ", not '" + text + "'";  // quoted whole below
            return std::string();
        },
        "S");
}

CLI::Validator wholenumber(long low, long high)
{
    std::string reason = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, reason](std::string& text) {
            // readint works in int, so bounds outside that range refuse every value instead of
            // being cut by the casts.
            int value = 0;
            if (low < INT_MIN || high > INT_MAX ||
                !readint(text, static_cast<int>(low), static_cast<int>(high), &value))
                return "takes " + reason + ", not '" + text + "'";  // quoted whole below
            return std::string();
        },
        "N");
}

CLI::Validator evaluationchoice()
{
    return CLI::Validator(
        [](std::string& text) {
            // The rewrite reaches the option only when this validator is attached with
            // transform(); CLI11's check() runs it on a copy.
            if (text == "spec")
                text = "classic";
            if (text != "classic" && text != "net")
                return "takes classic or net, not '" + shown(text) + "'";
            return std::string();
        },
        "classic|net");
}

CLI::Validator namevalue()
{
    return CLI::Validator(
        [](std::string& text) {
            // Only the first '=' divides, so "a=b=c" passes, while "=b" and "a=" are refused for
            // an empty side.
            size_t eq = text.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == text.size() ||
                text.find_first_of(" \t\n") != std::string::npos)
                return "takes NAME=VALUE, not '" + shown(text) + "'";
            return std::string();
        },
        "NAME=VALUE");
}
