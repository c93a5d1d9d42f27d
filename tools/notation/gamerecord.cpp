/*
 * Keeps a game as a list of positions beside the list of moves that joins them, and works out its
 * ending, result and PDN from these. There is always one position more than there are moves, so
 * playing and taking back change both lists together. The ending is computed afresh on each call
 * rather than stored.
 */
#include "notation/gamerecord.h"

#include <algorithm>
#include <ctime>

#include "board/legalmoves.h"

namespace {

// Without a capture or a man's move for this many plies (forty moves each)
// the game is drawn.
constexpr int QUIETPLIES = 80;

uint32_t piecesof(const Position& p, int colour)
{
    return colour == BLACK ? p.bm | p.bk : p.wm | p.wk;
}

}  // namespace

const char* sidename(int colour)
{
    return colour == BLACK ? "black" : "white";
}

void GameRecord::start(const Position& p, int colour)
{
    plies = {{p, colour, 0}};
    moves.clear();
    tags = PdnGame();
    enginedraw = false;
}

void GameRecord::play(const Move& m)
{
    const Ply& was = now();
    // The ^ 3 turns one colour into the other.
    Ply next{was.p, was.colour ^ 3, was.quiet + 1};
    domove(next.p, m);
    uint32_t men = was.colour == BLACK ? m.bm : m.wm;
    uint32_t captured = was.colour == BLACK ? m.wm | m.wk : m.bm | m.bk;
    // A king's move without a capture leaves both masks empty, and the quiet count goes on.
    if (men || captured)
        next.quiet = 0;
    plies.push_back(next);
    moves.push_back(m);
    // The engine's judgement held for the position before this move.
    enginedraw = false;
}

void GameRecord::takeback(size_t count)
{
    // Clamped so that the starting position always stays.
    count = std::min(count, moves.size());
    plies.resize(plies.size() - count);
    moves.resize(moves.size() - count);
    enginedraw = false;
}

std::string GameRecord::ending() const
{
    const Ply& n = now();
    // A game set up from a position may start with a side already bare.
    for (int colour : {n.colour, n.colour ^ 3})
        if (piecesof(n.p, colour) == 0)
            return std::string(sidename(colour ^ 3)) + " wins: " + sidename(colour) + " has no pieces left";
    Move list[MAXMOVES];
    // Tested before the draws, so a move that leaves the opponent stuck wins even on the eightieth
    // quiet ply.
    if (legalmoves(n.p, n.colour, list) == 0)
        return std::string(sidename(n.colour ^ 3)) + " wins: " + sidename(n.colour) + " has no move";
    int seen = 0;
    // The current ply counts itself, so 3 means two earlier occurrences with the same side to
    // move.
    for (const Ply& g : plies)
        seen += sameposition(g.p, n.p) && g.colour == n.colour;
    if (seen >= 3)
        return "drawn by repetition: the same position for the third time";
    if (n.quiet >= QUIETPLIES)
        return "drawn: forty moves each without a capture or a man's move";
    if (enginedraw)
        return "drawn, as the engine judges the position";
    return "";
}

std::string GameRecord::result() const
{
    std::string end = ending();
    if (end.empty())
        return "*";
    // Depends on the wording of ending(): changing "black wins" or "white wins" there would turn
    // wins into draws here.
    if (end.rfind("black wins", 0) == 0)
        return "1-0";
    if (end.rfind("white wins", 0) == 0)
        return "0-1";
    return "1/2-1/2";
}

PdnGame GameRecord::pdn(const std::string& black, const std::string& white) const
{
    char date[16] = "????.??.??";
    std::time_t t = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&t, &local))
        std::strftime(date, sizeof date, "%Y.%m.%d", &local);
    PdnGame game;
    // A game loaded from a file keeps its event, place and players.
    game.settag("Event", tags.tag("Event").empty() ? "tolm game" : tags.tag("Event"));
    game.settag("Date", tags.tag("Date").empty() ? date : tags.tag("Date"));
    game.settag("Black", tags.tag("Black").empty() ? black : tags.tag("Black"));
    game.settag("White", tags.tag("White").empty() ? white : tags.tag("White"));
    // Other loaded tags are copied only where the game has none yet; the excluded names describe
    // the old result and setup, not this record.
    for (const auto& [name, value] : tags.tags)
        if (game.tag(name).empty() && name != "Result" && name != "FEN" && name != "SetUp" && name != "GameType")
            game.settag(name, value);
    game.settag("Result", result());
    game.settag("GameType", "21");
    setmoves(&game, plies.front().p, plies.front().colour, moves);
    game.result = result();
    return game;
}

int GameRecord::movenumber() const
{
    size_t ply = plies.size() - 1;
    // With black starting, plies 0 and 1 are move 1 and ply 2 is move 2. With white starting, ply
    // 0 alone is move 1, and ply 1 begins move 2.
    return static_cast<int>(plies.front().colour == BLACK ? ply / 2 + 1 : (ply + 1) / 2 + 1);
}
