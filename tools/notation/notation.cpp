#include "notation/notation.h"
#include "notation/shown.h"

#include <algorithm>
#include <cctype>

#include "board/legalmoves.h"
#include "board/squares.h"

namespace {

struct Sides {
    uint32_t men, kings, own, captured;
};

Sides sidesof(const Position& p, int colour, const Move& m)
{
    if (colour == BLACK)
        return {m.bm, m.bk, p.bm | p.bk, m.wm | m.wk};
    return {m.wm, m.wk, p.wm | p.wk, m.bm | m.bk};
}

// Follows jumps from square over the pieces still to capture, removing each
// at once as the generator does, and records the paths that take all of them
// and end on the final square.
void followjumps(uint32_t square, bool king, int colour, uint32_t remaining, uint32_t occupied, uint32_t final,
                 std::vector<int>* path, std::vector<std::vector<int>>* paths)
{
    if (remaining == 0) {
        if (square == final)
            paths->push_back(*path);
        return;
    }
    uint32_t (*const directions[4])(uint32_t) = {upright, upleft, downright, downleft};
    uint32_t promotion = colour == BLACK ? ROW7 : ROW0;
    for (int d = 0; d < 4; d++) {
        bool forward = colour == BLACK ? d < 2 : d >= 2;
        if (!king && !forward)
            continue;
        uint32_t over = directions[d](square);
        uint32_t land = directions[d](over);
        if (!(over & remaining) || land == 0 || (land & occupied))
            continue;
        path->push_back(squarenumber[lowestbit(land)]);
        if (!king && (land & promotion)) {
            // A man crowned by a jump stops there.
            if ((remaining & ~over) == 0 && land == final)
                paths->push_back(*path);
        } else {
            followjumps(land, king, colour, remaining & ~over, occupied & ~over, final, path, paths);
        }
        path->pop_back();
    }
}

// Square numbers of text such as "9x18x27" or "11-15"; empty on bad input.
// *crosses says whether an 'x' separates any two of them.
std::vector<int> readsquares(const std::string& text, bool* crosses)
{
    *crosses = false;
    std::vector<int> squares;
    size_t i = 0;
    while (i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return {};
        int n = 0;
        size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 3)
            n = 10 * n + (text[i++] - '0');
        if (n < 1 || n > 32 || (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))))
            return {};
        squares.push_back(n);
        if (i == text.size())
            break;
        if (text[i] != '-' && text[i] != 'x' && text[i] != 'X')
            return {};
        *crosses = *crosses || text[i] != '-';
        if (++i == text.size())
            return {};
    }
    return squares.size() >= 2 ? squares : std::vector<int>{};
}

}  // namespace

std::vector<std::vector<int>> movepaths(const Position& p, int colour, const Move& m)
{
    Sides s = sidesof(p, colour, m);
    uint32_t mover = s.men | s.kings;
    uint32_t from = mover & s.own, to = mover & ~s.own;
    std::vector<std::vector<int>> paths;
    if (s.captured == 0) {
        if (from && to)
            paths.push_back({squarenumber[lowestbit(from)], squarenumber[lowestbit(to)]});
        return paths;
    }
    uint32_t occupied = p.bm | p.bk | p.wm | p.wk;
    uint32_t kings = colour == BLACK ? p.bk : p.wk;
    // A king that comes back to its own square leaves its mask empty: try
    // every king of the mover as the start.
    uint32_t starts = mover ? from : kings;
    for (; starts != 0; starts &= starts - 1) {
        uint32_t start = starts & (0 - starts);
        uint32_t final = mover ? to : start;
        std::vector<int> path{squarenumber[lowestbit(start)]};
        followjumps(start, (start & kings) != 0, colour, s.captured, occupied & ~start, final, &path, &paths);
    }
    return paths;
}

std::string movenotation(const Position& p, int colour, const Move& m)
{
    std::vector<std::vector<int>> paths = movepaths(p, colour, m);
    if (paths.empty())
        return "?";
    Sides s = sidesof(p, colour, m);
    std::string text;
    for (size_t i = 0; i < paths[0].size(); i++) {
        if (i)
            text += s.captured ? 'x' : '-';
        text += std::to_string(paths[0][i]);
    }
    return text;
}

std::vector<Move> squareorder(const Position& p, int colour)
{
    Move list[MAXMOVES];
    int n = legalmoves(p, colour, list);
    std::vector<std::pair<std::vector<int>, Move>> keyed;
    for (int i = 0; i < n; i++) {
        std::vector<std::vector<int>> paths = movepaths(p, colour, list[i]);
        keyed.emplace_back(paths.empty() ? std::vector<int>{} : paths[0], list[i]);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Move> moves;
    for (const auto& k : keyed)
        moves.push_back(k.second);
    return moves;
}

namespace {

// "a", "a or b", "a, b or c".
std::string alternatives(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); i++) {
        if (i)
            text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

std::string pathtext(const std::vector<int>& path)
{
    std::string text;
    for (size_t i = 0; i < path.size(); i++) {
        if (i)
            text += 'x';
        text += std::to_string(path[i]);
    }
    return text;
}

// Why text names none of the captures, with every full path that the side
// could take: the ones it starts when it stops short, else all of them.
std::string capturemissed(const Position& p, int colour, const std::vector<Move>& moves,
                          const std::vector<int>& squares, const std::string& text)
{
    std::vector<std::vector<int>> paths;
    for (const Move& m : moves)
        for (const std::vector<int>& path : movepaths(p, colour, m))
            paths.push_back(path);
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> all, longer;
    for (const std::vector<int>& path : paths) {
        all.push_back(pathtext(path));
        if (path.size() > squares.size() && std::equal(squares.begin(), squares.end(), path.begin()))
            longer.push_back(pathtext(path));
    }
    if (!longer.empty())
        return shown(text) + " stops short: the capture must go on, as " + alternatives(longer);
    return "a capture is compulsory, and " + shown(text) + " is none of them: " + alternatives(all);
}

}  // namespace

int findmove(const Position& p, int colour, const std::vector<Move>& moves, const std::string& text, std::string* error)
{
    bool crosses = false;
    std::vector<int> squares = readsquares(text, &crosses);
    if (squares.empty()) {
        std::string why(1, '\'');  // appended, not "'" + ...: GCC 12 warns of an overlap there
        why += shown(text);
        why += "' is not a move: write it as 11-15, 22x15 or 9x18x27";
        error->swap(why);
        return -1;
    }
    // A text naming every landing square of one move is that move, even
    // when a longer capture runs between the same two squares; only the
    // short form, first and last square alone, can name several.
    std::vector<int> found, ends;
    for (size_t i = 0; i < moves.size(); i++) {
        bool full = false, end = false;
        for (const std::vector<int>& path : movepaths(p, colour, moves[i])) {
            full = full || path == squares;
            end = end || (squares.size() == 2 && path.front() == squares.front() && path.back() == squares.back());
        }
        if (full)
            found.push_back(static_cast<int>(i));
        if (end)
            ends.push_back(static_cast<int>(i));
    }
    if (found.empty())
        found = ends;
    bool captures = !moves.empty() && sidesof(p, colour, moves[0]).captured != 0;
    if (found.size() == 1 && crosses && !captures) {
        // Only captures are written with an x.
        *error = shown(text) + " is not a capture: write the move as " + movenotation(p, colour, moves[found[0]]);
        return -1;
    }
    if (found.size() == 1)
        return found[0];
    if (found.size() > 1) {
        *error = "ambiguous: " + movenotation(p, colour, moves[found[0]]) + " or " +
                 movenotation(p, colour, moves[found[1]]) + "; give the full path";
        return -1;
    }
    uint32_t own = colour == BLACK ? p.bm | p.bk : p.wm | p.wk;
    uint32_t from = squaremask(squares.front());
    if (!(own & from))
        *error = "no " + std::string(colour == BLACK ? "black" : "white") + " piece on square " +
                 std::to_string(squares.front());
    else if (captures)
        *error = capturemissed(p, colour, moves, squares, text);
    else
        *error = shown(text) + " is not a legal move";
    return -1;
}
