/*
 * Turns an engine's answer into a sentence about who is winning. reportvalue digs the search value
 * out of the report text, and verdict weighs such a value against the endgame database's answer
 * and the move's result. The sources are ranked: the database first, then a value beyond
 * DECIDEDVALUE, and last the bare result, which is worded as a judgement and not as an
 * announcement.
 */
#include "host/verdict.h"

#include <cctype>
#include <cstdlib>

#include "notation/gamerecord.h"
#include "tolm/engine.h"

bool reportvalue(const std::string& report, int* value)
{
    // A "value" without a separator and a number after it is passed over: "value: none value=-40"
    // gives -40.
    for (size_t at = report.find("value"); at != std::string::npos; at = report.find("value", at + 1)) {
        size_t i = at + 5;
        if (i >= report.size() || std::string("=<> ").find(report[i]) == std::string::npos)
            continue;
        i++;
        size_t digits = i + (i < report.size() && report[i] == '-');
        if (digits >= report.size() || !std::isdigit(static_cast<unsigned char>(report[digits])))
            continue;
        // Six digits at most keep the number within an int.
        size_t end = digits;
        while (end < report.size() && end - digits < 6 && std::isdigit(static_cast<unsigned char>(report[end])))
            end++;
        *value = std::atoi(report.substr(i, end - i).c_str());
        return true;
    }
    return false;
}

std::string verdict(int colour, int result, bool hasvalue, int value, const std::string& database)
{
    int other = colour ^ 3;
    // The database speaks for the side to move after the engine's move.
    if (database == "loss")
        return std::string("The engine announces a win: ") + sidename(colour) + " wins with correct play.";
    if (database == "win")
        return std::string("The engine announces a loss: ") + sidename(other) + " wins with correct play.";
    // Strictly beyond: exactly 1900 falls through to the judgement below.
    if (hasvalue && value > DECIDEDVALUE)
        return std::string("The engine announces a win: ") + sidename(colour) + " wins with correct play.";
    if (hasvalue && value < -DECIDEDVALUE)
        return std::string("The engine announces a loss: ") + sidename(other) + " wins with correct play.";
    if (result != TOLM_WIN && result != TOLM_LOSS)
        return "";
    std::string text =
        std::string("The engine judges ") + sidename(result == TOLM_WIN ? colour : other) + " to be winning";
    return hasvalue ? text + " (value " + std::to_string(value) + ")." : text + ".";
}
