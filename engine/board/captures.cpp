#include "board/captures.h"

#include <algorithm>
#include <bit>

namespace {

// One jump direction for one row parity: the first step onto the jumped
// piece, the whole jump, and the squares from which the jump stays on board.
struct Jump {
    int over;
    int land;
    uint32_t from;
};

constexpr Jump UPRIGHT_EVEN{3, 7, 0x000E0E0E};
constexpr Jump UPRIGHT_ODD{4, 7, 0x00E0E0E0};
constexpr Jump UPLEFT_EVEN{4, 9, 0x00070707};
constexpr Jump UPLEFT_ODD{5, 9, 0x00707070};
constexpr Jump DOWNRIGHT_EVEN{-5, -9, 0x0E0E0E00};
constexpr Jump DOWNRIGHT_ODD{-4, -9, 0xE0E0E000};
constexpr Jump DOWNLEFT_EVEN{-4, -7, 0x07070700};
constexpr Jump DOWNLEFT_ODD{-3, -7, 0x70707000};

constexpr uint32_t shift(uint32_t x, int n)
{
    return n > 0 ? x << n : x >> -n;
}

// What the generators list into. Scored lists carry the ordering score of
// each move; counted ones only the number of sequences.
enum Mode { SCORED, LISTED, COUNTED };

// A capture search of one side: the list so far and the opponent's pieces
// as they stood before the move, from which each sequence's masks are made.
struct Captures {
    Move* list;
    int* scores;
    int count;
    int kingstart;  // the first king's move: a king's sequence can repeat only those
    uint32_t oppmen, oppkings;
    uint32_t from;     // the square of the piece being followed
    uint32_t further;  // manjumpsources before the move, which holds all along
};

template <int COLOUR, bool KING, Mode MODE>
void append(Captures& c, uint32_t square, uint32_t opp, bool crowned)
{
    if (MODE == COUNTED) {
        c.count++;
        return;
    }
    uint32_t taken = (c.oppmen | c.oppkings) & ~opp;
    uint32_t men = 0, kings = 0;
    if (KING)
        kings = c.from ^ square;  // 0 after a ring back to the start
    else if (crowned)
        men = c.from, kings = square;
    else
        men = c.from | square;
    Move m = COLOUR == BLACK ? Move{men, kings, taken & c.oppmen, taken & c.oppkings}
                             : Move{taken & c.oppmen, taken & c.oppkings, men, kings};
    // A king can take the same pieces by two routes, round a ring in both
    // senses: that is one move, listed once. A man's route is fixed by the
    // pieces it takes, and no man's move equals a king's, so only the kings'
    // moves are looked through.
    if (KING)
        for (int i = c.kingstart; i < c.count; i++)
            if (samemove(c.list[i], m))
                return;
    if (c.count >= MAXMOVES)
        return;
    if (MODE == SCORED) {
        int score = 10 * std::popcount(taken & c.oppmen) + 13 * std::popcount(taken & c.oppkings);
        if (square & CENTRE)
            score += KING ? 2 : 1;
        if (crowned)
            score += 3;
        c.scores[c.count] = score;
    }
    c.list[c.count++] = m;
}

template <int COLOUR, bool KING, bool ODD, Mode MODE>
void continuejump(Captures& c, uint32_t square, uint32_t opp, uint32_t empty);

// The jump from square in direction d, known to be possible, and all that
// follows it. opp holds the opponent's pieces not yet taken, empty the
// empty squares; a taken piece leaves the board at once.
template <int COLOUR, bool KING, bool ODD, Mode MODE>
inline void jump(Captures& c, uint32_t square, uint32_t opp, uint32_t empty, const Jump& d)
{
    constexpr uint32_t promotion = COLOUR == BLACK ? ROW7 : ROW0;
    uint32_t over = shift(square, d.over);
    uint32_t land = shift(square, d.land);
    if (!KING && (land & promotion)) {
        // A man crowned by a jump stops there.
        append<COLOUR, false, MODE>(c, land, opp ^ over, true);
        return;
    }
    continuejump<COLOUR, KING, ODD, MODE>(c, land, opp ^ over, empty ^ land ^ over ^ square);
}

template <int COLOUR, bool KING, bool ODD, Mode MODE>
inline bool tryjump(Captures& c, uint32_t square, uint32_t opp, uint32_t empty, const Jump& d)
{
    if (!(square & d.from) || !(shift(square, d.over) & opp) || !(shift(square, d.land) & empty))
        return false;
    jump<COLOUR, KING, ODD, MODE>(c, square, opp, empty, d);
    return true;
}

template <int COLOUR, bool KING, bool ODD, Mode MODE>
void continuejump(Captures& c, uint32_t square, uint32_t opp, uint32_t empty)
{
    constexpr bool UP = KING || COLOUR == BLACK;
    constexpr bool DOWN = KING || COLOUR == WHITE;
    if (!KING && !(square & c.further)) {
        append<COLOUR, KING, MODE>(c, square, opp, false);
        return;
    }
    bool jumped = false;
    if (UP) {
        jumped |= tryjump<COLOUR, KING, ODD, MODE>(c, square, opp, empty, ODD ? UPRIGHT_ODD : UPRIGHT_EVEN);
        jumped |= tryjump<COLOUR, KING, ODD, MODE>(c, square, opp, empty, ODD ? UPLEFT_ODD : UPLEFT_EVEN);
    }
    if (DOWN) {
        jumped |= tryjump<COLOUR, KING, ODD, MODE>(c, square, opp, empty, ODD ? DOWNRIGHT_ODD : DOWNRIGHT_EVEN);
        jumped |= tryjump<COLOUR, KING, ODD, MODE>(c, square, opp, empty, ODD ? DOWNLEFT_ODD : DOWNLEFT_EVEN);
    }
    if (!jumped)
        append<COLOUR, KING, MODE>(c, square, opp, false);
}

// First jumps of one group: pieces on the group's source squares whose
// neighbour holds an opponent and whose landing square is empty, visited in
// ascending order of the landing square.
template <int COLOUR, bool KING, bool ODD, Mode MODE>
inline void firstjumps(Captures& c, uint32_t pieces, uint32_t opp, uint32_t empty, const Jump& d)
{
    uint32_t sources = pieces & d.from & shift(opp, -d.over) & shift(empty, -d.land);
    for (; sources != 0; sources &= sources - 1) {
        c.from = sources & (0 - sources);
        jump<COLOUR, KING, ODD, MODE>(c, c.from, opp, empty, d);
    }
}

template <int COLOUR, Mode MODE>
int captures(const Position& p, Move* movelist, int* scores)
{
    constexpr bool B = COLOUR == BLACK;
    uint32_t men = B ? p.bm : p.wm, kings = B ? p.bk : p.wk;
    uint32_t opp = B ? p.wm | p.wk : p.bm | p.bk;
    uint32_t empty = ~(p.bm | p.bk | p.wm | p.wk);
    Captures c{movelist, scores, 0, 0, B ? p.wm : p.bm, B ? p.wk : p.bk, 0, manjumpsources(opp, empty, COLOUR)};
    if (B) {
        firstjumps<COLOUR, false, true, MODE>(c, men, opp, empty, UPRIGHT_ODD);
        firstjumps<COLOUR, false, false, MODE>(c, men, opp, empty, UPRIGHT_EVEN);
        firstjumps<COLOUR, false, true, MODE>(c, men, opp, empty, UPLEFT_ODD);
        firstjumps<COLOUR, false, false, MODE>(c, men, opp, empty, UPLEFT_EVEN);
    } else {
        firstjumps<COLOUR, false, false, MODE>(c, men, opp, empty, DOWNRIGHT_EVEN);
        firstjumps<COLOUR, false, true, MODE>(c, men, opp, empty, DOWNRIGHT_ODD);
        firstjumps<COLOUR, false, false, MODE>(c, men, opp, empty, DOWNLEFT_EVEN);
        firstjumps<COLOUR, false, true, MODE>(c, men, opp, empty, DOWNLEFT_ODD);
    }
    if (kings) {
        c.kingstart = c.count;
        firstjumps<COLOUR, true, false, MODE>(c, kings, opp, empty, UPRIGHT_EVEN);
        firstjumps<COLOUR, true, true, MODE>(c, kings, opp, empty, UPRIGHT_ODD);
        firstjumps<COLOUR, true, false, MODE>(c, kings, opp, empty, UPLEFT_EVEN);
        firstjumps<COLOUR, true, true, MODE>(c, kings, opp, empty, UPLEFT_ODD);
        firstjumps<COLOUR, true, false, MODE>(c, kings, opp, empty, DOWNRIGHT_EVEN);
        firstjumps<COLOUR, true, true, MODE>(c, kings, opp, empty, DOWNRIGHT_ODD);
        firstjumps<COLOUR, true, false, MODE>(c, kings, opp, empty, DOWNLEFT_EVEN);
        firstjumps<COLOUR, true, true, MODE>(c, kings, opp, empty, DOWNLEFT_ODD);
    }
    return c.count;
}

}  // namespace

int generatecaptures(const Position& p, Move* movelist, int* scores, int colour, int hashindex)
{
    int count =
        colour == BLACK ? captures<BLACK, SCORED>(p, movelist, scores) : captures<WHITE, SCORED>(p, movelist, scores);
    addhashbonus(scores, hashindex);
    return count;
}

int listcaptures(const Position& p, Move* movelist, int colour)
{
    return colour == BLACK ? captures<BLACK, LISTED>(p, movelist, nullptr)
                           : captures<WHITE, LISTED>(p, movelist, nullptr);
}

int countcapturesequences(const Position& p, int colour)
{
    Move movelist[MAXMOVES];
    if (colour == BLACK)
        return p.bk ? captures<BLACK, LISTED>(p, movelist, nullptr)
                    : std::min(captures<BLACK, COUNTED>(p, nullptr, nullptr), MAXMOVES);
    return p.wk ? captures<WHITE, LISTED>(p, movelist, nullptr)
                : std::min(captures<WHITE, COUNTED>(p, nullptr, nullptr), MAXMOVES);
}
