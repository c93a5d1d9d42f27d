// A match game as a PDN record.
#pragma once

#include <array>
#include <string>

#include "match/matchrunner.h"
#include "notation/pdn.h"

// Black moves first and is named first: "1-0" is a win for Black, "0-1"
// for White.
std::string resultmarker(int winner);

// Seconds in hundredths as the BlackTime and WhiteTime tags hold each
// side's total ("12.34"), and back: false when the text is not a whole
// number of seconds with at most two decimals.
std::string timetag(long centiseconds);
bool readtimetag(const std::string& text, long* centiseconds);

// The game with its tags: Round, the engines as Black and White, the
// opening's FEN, how it ended, and the seconds each side's moves took.
PdnGame gamepdn(const MatchGame& game, const std::array<std::string, 2>& names, const MatchOptions& options);
