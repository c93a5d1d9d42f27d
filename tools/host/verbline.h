// A verb's command line, read by CLI11: options and positionals in any
// order, --help listing them, the options every verb takes (--engine,
// --data, --verbose), and every fault refused on one line with EXIT_USAGE.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "board/position.h"
#include "host/verbs.h"

class VerbLine {
public:
    // verb is the verb's words ("play", "book build"); about is the line
    // --help starts with.
    VerbLine(const std::string& verb, const std::string& about);

    CLI::App app;

    // Reads args into the options. Returns true when the verb should run;
    // otherwise *status is the exit status: 0 after --help (printed on
    // standard output), EXIT_USAGE after a fault (one line on standard
    // error). A value or a flag given twice is a fault.
    bool read(const Args& args, int* status);

    // Refuses on one line, as read does ("tolm play: reason").
    int refuse(const std::string& reason) const;

    // The verb works on a position: the POSITION argument, a FEN or a PDN
    // file, with --game and --after to say where in the file.
    void addposition();
    // After read: the position, or false with the refusal printed and
    // *status set.
    bool position(Position* p, int* colour, int* status) const;

private:
    std::string verb_;
    std::string position_;
    int game_ = 1;
    int after_ = 0;  // 0: the end of the game
};

// Checks for option values, with the reasons as the help writes them.
CLI::Validator seconds(double high);              // above 0 and at most high
CLI::Validator wholenumber(long low, long high);  // a whole number within [low, high]
CLI::Validator namevalue();                       // NAME=VALUE, neither empty, no white space
// An evaluation's name, classic or net; the old name spec reads as classic.
CLI::Validator evaluationchoice();
