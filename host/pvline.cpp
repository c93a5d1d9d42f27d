/*
 * Turns the move line of an engine report into moves and writes moves back as text, both by
 * replaying them on a copy of the position with the side swapped after each, since every move is
 * read against the board it is played on.
 */
#include "host/pvline.h"

#include <regex>

#include "board/legalmoves.h"
#include "host/notation.h"

std::vector<Move> readpv(const Position& p, int colour, const std::string& report)
{
    // Takes the last " pv " if the report has several.
    size_t at = report.rfind(" pv ");
    if (at == std::string::npos)
        return {};
    // "18x 9", " 4- 8", "9x27": a from square, a separator, a to square.
    static const std::regex step(R"((\d+)\s*([-xX])\s*(\d+))");
    std::string rest = report.substr(at + 4);
    std::vector<Move> moves;
    Position now = p;
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), step); it != std::sregex_iterator(); ++it) {
        Move list[MAXMOVES];
        int n = legalmoves(now, colour, list);
        std::string error;
        // Drops the padding, so "18x 9" becomes "18x9".
        std::string text = (*it)[1].str() + ((*it)[2].str() == "-" ? "-" : "x") + (*it)[3].str();
        int i = findmove(now, colour, std::vector<Move>(list, list + n), text, &error);
        // Keeps the moves read so far; later ones would have no valid board.
        if (i < 0)
            break;
        moves.push_back(list[i]);
        domove(now, list[i]);
        colour ^= 3;
    }
    return moves;
}

std::string pvtext(const Position& p, int colour, const std::vector<Move>& moves)
{
    std::string text;
    Position now = p;
    for (const Move& m : moves) {
        if (!text.empty())
            text += ' ';
        text += movenotation(now, colour, m);
        domove(now, m);
        colour ^= 3;
    }
    return text;
}
