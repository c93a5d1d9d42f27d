/*
 * Builds the PDN record of a match game and converts times to and from their tag text. Engines are
 * numbered 0 and 1 in names and times, and ablack decides which of them is Black, so each colour's
 * tags go through the same choice of index.
 */
#include "match/gamepdn.h"

#include <cstdio>
#include <ctime>

#include "notation/fen.h"

std::string resultmarker(int winner)
{
    return winner == BLACK ? "1-0" : winner == WHITE ? "0-1" : "1/2-1/2";
}

std::string timetag(long centiseconds)
{
    char text[32];
    // The remainder is padded to two digits, so 1205 gives "12.05" and not "12.5".
    std::snprintf(text, sizeof text, "%ld.%02ld", centiseconds / 100, centiseconds % 100);
    return text;
}

bool readtimetag(const std::string& text, long* centiseconds)
{
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot), part = dot == std::string::npos ? "" : text.substr(dot + 1);
    auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
    // At most twelve digits of seconds: over 30,000 years, and no overflow.
    if (whole.empty() || whole.size() > 12 || !digits(whole) || (dot != std::string::npos && part.empty()) ||
        part.size() > 2 || !digits(part))
        return false;
    // Padding on the right makes "12.5" read as 1250 and "12" as 1200.
    part.resize(2, '0');
    *centiseconds = std::stol(whole) * 100 + std::stol(part);
    return true;
}

PdnGame gamepdn(const MatchGame& g, const std::array<std::string, 2>& names, const MatchOptions& options)
{
    PdnGame pdn;
    std::time_t now = std::time(nullptr);
    // The question marks stay when the local time can't be had.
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
    // An opening named by its own FEN gets no Opening tag, which would only repeat it.
    if (o.name != pdn.tag("FEN"))
        pdn.settag("Opening", o.name);
    std::string how = endingname(g.verdict.ending);
    // pdncounts finds faults again by the start of this text, "crash by NAME", so the wording here
    // and in faultkind must change together.
    if (g.faulty >= 0)
        how += " by " + names[static_cast<size_t>(g.faulty)] + ": " + g.detail;
    pdn.settag("Termination", how);
    pdn.settag("BlackTime", timetag(g.time[g.ablack ? 0 : 1].centiseconds));
    pdn.settag("WhiteTime", timetag(g.time[g.ablack ? 1 : 0].centiseconds));
    pdn.result = pdn.tag("Result");
    return pdn;
}
