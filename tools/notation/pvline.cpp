/*
 * Turns the text after the last " pv " of an engine report into legal moves, and moves back into
 * text. readmovetext steps a cursor over one move at a time. readpv matches each text against the
 * legal moves of a running position, while pvfirstmoves compares only the end squares with the
 * paths of each legal move.
 */
#include "notation/pvline.h"

#include <cctype>

#include "board/legalmoves.h"
#include "notation/notation.h"

bool readmovetext(const std::string& text, size_t* at, std::string* move)
{
    auto number = [&](size_t* i, std::string* digits) {
        while (*i < text.size() && text[*i] == ' ')
            ++*i;
        size_t start = *i;
        while (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i])))
            ++*i;
        *digits = text.substr(start, *i - start);
        // One or two digits pass, so "123-8" is refused and std::stoi in pvfirstmoves always gets
        // a small number.
        return !digits->empty() && digits->size() <= 2;
    };
    // Works on a copy of the cursor, so that a failed read leaves *at and *move untouched.
    size_t i = *at;
    std::string from, to;
    if (!number(&i, &from))
        return false;
    while (i < text.size() && text[i] == ' ')
        i++;
    if (i >= text.size() || (text[i] != '-' && text[i] != 'x' && text[i] != 'X'))
        return false;
    char separator = text[i] == '-' ? '-' : 'x';
    i++;
    if (!number(&i, &to))
        return false;
    *move = from + separator + to;
    *at = i;
    return true;
}

std::vector<Move> readpv(const Position& p, int colour, const std::string& report)
{
    size_t at = report.rfind(" pv ");
    if (at == std::string::npos)
        return {};
    // Past the four characters of " pv ", onto the first move.
    at += 4;
    std::vector<Move> moves;
    Position now = p;
    std::string text, error;
    while (readmovetext(report, &at, &text)) {
        Move list[MAXMOVES];
        int n = legalmoves(now, colour, list);
        int i = findmove(now, colour, std::vector<Move>(list, list + n), text, &error);
        if (i < 0)
            break;
        moves.push_back(list[i]);
        domove(now, list[i]);
        // Swaps the side to move, 1 to 2 and 2 to 1, in step with the position.
        colour ^= 3;
    }
    return moves;
}

std::vector<Move> pvfirstmoves(const Position& p, int colour, const std::string& report)
{
    size_t at = report.rfind(" pv ");
    std::string text;
    if (at == std::string::npos || (at += 4, !readmovetext(report, &at, &text)))
        return {};
    int from = std::stoi(text.substr(0, text.find_first_of("-x")));
    int to = std::stoi(text.substr(text.find_first_of("-x") + 1));
    Move list[MAXMOVES];
    int n = legalmoves(p, colour, list);
    std::vector<Move> found;
    for (int i = 0; i < n; i++)
        for (const std::vector<int>& path : movepaths(p, colour, list[i]))
            if (path.front() == from && path.back() == to) {
                found.push_back(list[i]);
                // A capture with several fitting paths is still listed once.
                break;
            }
    return found;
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
