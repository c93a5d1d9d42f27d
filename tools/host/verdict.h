// What the engine's answer to a move request says about the game: a result
// proven (by the endgame database or a decided search value) or only the
// engine's judgement of the position.
#pragma once

#include <string>

// Search values beyond this are decided: a win or a loss found to the end.
constexpr int DECIDEDVALUE = 1900;

// The value a report line shows ("value=316", "value>120", "value<-40",
// "value 12"); false when the line has none (a book move).
bool reportvalue(const std::string& report, int* value);

// The sentence for the engine's answer, empty when there is nothing to
// say. result is getmove's (from the engine's side, colour), value the
// search value when hasvalue, and database what the endgame database says
// of the position after the move for the side then to move ("win", "loss",
// "draw", else anything).
std::string verdict(int colour, int result, bool hasvalue, int value, const std::string& database);
