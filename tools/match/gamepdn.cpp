#include "match/gamepdn.h"

#include <ctime>

#include "notation/fen.h"

std::string resultmarker(int winner)
{
    return winner == BLACK ? "1-0" : winner == WHITE ? "0-1" : "1/2-1/2";
}

PdnGame gamepdn(const MatchGame& g, const std::array<std::string, 2>& names, const MatchOptions& options)
{
    PdnGame pdn;
    std::time_t now = std::time(nullptr);
    char date[16] = "????.??.??";
    std::tm day{};
    if (localtime_r(&now, &day))
        std::strftime(date, sizeof date, "%Y.%m.%d", &day);
    const std::string& black = names[g.ablack ? 0 : 1];
    const std::string& white = names[g.ablack ? 1 : 0];
    pdn.settag("Event", options.event);
    pdn.settag("Date", date);
    pdn.settag("Round", std::to_string(g.round));
    pdn.settag("Black", black);
    pdn.settag("White", white);
    pdn.settag("Result", resultmarker(g.verdict.winner));
    pdn.settag("GameType", "21");
    setmoves(&pdn, g.start, g.colour, g.moves);
    // Every game names its opening position, also the initial one.
    pdn.settag("SetUp", "1");
    pdn.settag("FEN", formatfen(g.start, g.colour));
    const Opening& o = options.openings[static_cast<size_t>(g.opening)];
    if (o.name != pdn.tag("FEN"))
        pdn.settag("Opening", o.name);
    std::string how = endingname(g.verdict.ending);
    if (g.faulty >= 0)
        how += " by " + names[static_cast<size_t>(g.faulty)] + ": " + g.detail;
    pdn.settag("Termination", how);
    pdn.result = pdn.tag("Result");
    return pdn;
}
