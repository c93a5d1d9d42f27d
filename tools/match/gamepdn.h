// A match game as a PDN record.
#pragma once

#include <array>
#include <string>

#include "match/matchrunner.h"
#include "notation/pdn.h"

// Black moves first and is named first: "1-0" is a win for Black, "0-1"
// for White.
std::string resultmarker(int winner);

PdnGame gamepdn(const MatchGame& game, const std::array<std::string, 2>& names, const MatchOptions& options);
