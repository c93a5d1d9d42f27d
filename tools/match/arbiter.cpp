/*
 * Keeps a game as the rules see it and reads engines' replies against it. GameState holds the
 * position, the side to move and the positions since the last irreversible move. The caller picks
 * a move from legal(), hands it to play(), and then verdict() works out from that state whether
 * the game is over.
 */
#include "match/arbiter.h"

#include "board/legalmoves.h"
#include "notation/notation.h"
#include "notation/shown.h"

const char* endingname(Ending e)
{
    switch (e) {
    case Ending::None:
        return "unfinished";
    case Ending::NoMoves:
        return "no moves";
    case Ending::Repetition:
        return "threefold repetition";
    case Ending::FortyMoves:
        return "40-move rule";
    case Ending::Database:
        return "endgame database";
    case Ending::MaxLength:
        return "maximum length";
    case Ending::Crash:
        return "crash";
    case Ending::Stall:
        return "stall";
    case Ending::Illegal:
        return "illegal move";
    case Ending::Time:
        return "loss on time";
    case Ending::BadReply:
        return "bad reply";
    }
    return "?";
}

// These endings follow one another in Ending, and the fault tables are indexed by the distance
// from Crash, so their order matters beyond this test.
bool isfault(Ending e)
{
    return e == Ending::Crash || e == Ending::Stall || e == Ending::Illegal || e == Ending::Time ||
           e == Ending::BadReply;
}

int readenginemove(const Position& p, int colour, const std::vector<Move>& legal, const std::string& text,
                   std::string* why)
{
    int i = findmove(p, colour, legal, text, why);
    if (i < 0)
        return -1;
    // The move's own notation tells whether it is a capture, whatever the reply looked like.
    std::string notation = movenotation(p, colour, legal[static_cast<size_t>(i)]);
    if (notation.find('x') != std::string::npos && text.find('-') != std::string::npos) {
        *why = shown(text) + " is a capture: write it as " + notation;
        return -1;
    }
    return i;
}

GameState::GameState(const Position& start, int colour, int maxplies)
    : start_(start), position_(start), startcolour_(colour), colour_(colour), maxplies_(maxplies)
{
    // The start counts as the first occurrence for the repetition rule.
    recent_.push_back({start, colour});
}

std::vector<Move> GameState::legal() const
{
    Move list[MAXMOVES];
    int n = legalmoves(position_, colour_, list);
    return std::vector<Move>(list, list + n);
}

Verdict GameState::verdict() const
{
    // The order settles overlaps: a side without moves loses even when the quiet plies have
    // reached 80.
    if (legal().empty())
        return {Ending::NoMoves, colour_ ^ 3};
    // recent_ includes the current position itself, so 3 means two earlier occurrences.
    int seen = 0;
    for (const auto& [p, c] : recent_)
        seen += c == colour_ && sameposition(p, position_);
    if (seen >= 3)
        return {Ending::Repetition, 0};
    if (quiet_ >= QUIETPLIESDRAW)
        return {Ending::FortyMoves, 0};
    if (maxplies_ > 0 && plies() >= maxplies_)
        return {Ending::MaxLength, 0};
    return {};
}

void GameState::play(const Move& m)
{
    // Both masks are read before colour_ flips; the opponent's pieces in a move are the ones it
    // captures.
    uint32_t men = m.bm | m.wm;
    uint32_t opponent = colour_ == BLACK ? (m.wm | m.wk) : (m.bm | m.bk);
    // A capture or a man's move (a crowning included) makes every earlier
    // position unreachable.
    bool irreversible = men != 0 || opponent != 0;
    domove(position_, m);
    colour_ ^= 3;
    played_.push_back(m);
    if (irreversible) {
        quiet_ = 0;
        recent_.clear();
    } else {
        quiet_++;
    }
    recent_.push_back({position_, colour_});
}
