#include "board/captures.h"

#include "board/bitcount.h"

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

// The mover's and the opponent's halves of a Position or a Move.
template <int COLOUR>
struct Side {
    template <class T>
    static auto& men(T& x) { if constexpr (COLOUR == BLACK) return x.bm; else return x.wm; }
    template <class T>
    static auto& kings(T& x) { if constexpr (COLOUR == BLACK) return x.bk; else return x.wk; }
    template <class T>
    static auto& oppmen(T& x) { if constexpr (COLOUR == BLACK) return x.wm; else return x.bm; }
    template <class T>
    static auto& oppkings(T& x) { if constexpr (COLOUR == BLACK) return x.wk; else return x.bk; }
    static constexpr uint32_t promotion = COLOUR == BLACK ? ROW7 : ROW0;
};

template <int COLOUR>
void append(Move* movelist, int* scores, int* count, Move m, uint32_t square, bool king, bool promoted)
{
    // A king can take the same pieces by two routes, round a ring in both
    // senses: that is one move, listed once. A man's route is fixed by the
    // pieces it takes.
    if (king)
        for (int i = 0; i < *count; i++)
            if (samemove(movelist[i], m))
                return;
    if (*count >= MAXMOVES)
        return;
    int score = 10 * countbits(Side<COLOUR>::oppmen(m)) + 13 * countbits(Side<COLOUR>::oppkings(m));
    if (square & CENTRE)
        score += king ? 2 : 1;
    if (promoted)
        score += 3;
    movelist[*count] = m;
    scores[*count] = score;
    ++*count;
}

template <int COLOUR, bool KING, bool ODD>
void continuejump(const Position& p, Move* movelist, int* scores, int* count, const Move& m, uint32_t square);

// Makes the jump from square in direction d on copies of the position and
// the move, then follows it. Returns false when the jump is not possible.
template <int COLOUR, bool KING, bool ODD>
bool tryjump(const Position& p, Move* movelist, int* scores, int* count, const Move& m, uint32_t square,
             const Jump& d)
{
    using S = Side<COLOUR>;
    if (!(square & d.from))
        return false;
    uint32_t over = shift(square, d.over);
    uint32_t land = shift(square, d.land);
    if (!(over & (S::oppmen(p) | S::oppkings(p))) || (land & (p.bm | p.bk | p.wm | p.wk)))
        return false;
    Position q = p;
    Move n = m;
    if (S::oppmen(q) & over) {
        S::oppmen(q) ^= over;
        S::oppmen(n) ^= over;
    } else {
        S::oppkings(q) ^= over;
        S::oppkings(n) ^= over;
    }
    if (KING) {
        S::kings(q) ^= square | land;
        S::kings(n) ^= square | land;
    } else if (land & S::promotion) {
        // A man crowned by a jump stops there.
        S::men(q) ^= square;
        S::kings(q) ^= land;
        S::men(n) ^= square;
        S::kings(n) ^= land;
        append<COLOUR>(movelist, scores, count, n, land, false, true);
        return true;
    } else {
        S::men(q) ^= square | land;
        S::men(n) ^= square | land;
    }
    continuejump<COLOUR, KING, ODD>(q, movelist, scores, count, n, land);
    return true;
}

template <int COLOUR, bool KING, bool ODD>
void continuejump(const Position& p, Move* movelist, int* scores, int* count, const Move& m, uint32_t square)
{
    constexpr bool UP = KING || COLOUR == BLACK;
    constexpr bool DOWN = KING || COLOUR == WHITE;
    bool jumped = false;
    if (UP) {
        jumped |= tryjump<COLOUR, KING, ODD>(p, movelist, scores, count, m, square, ODD ? UPRIGHT_ODD : UPRIGHT_EVEN);
        jumped |= tryjump<COLOUR, KING, ODD>(p, movelist, scores, count, m, square, ODD ? UPLEFT_ODD : UPLEFT_EVEN);
    }
    if (DOWN) {
        jumped |= tryjump<COLOUR, KING, ODD>(p, movelist, scores, count, m, square,
                                             ODD ? DOWNRIGHT_ODD : DOWNRIGHT_EVEN);
        jumped |= tryjump<COLOUR, KING, ODD>(p, movelist, scores, count, m, square,
                                             ODD ? DOWNLEFT_ODD : DOWNLEFT_EVEN);
    }
    if (!jumped)
        append<COLOUR>(movelist, scores, count, m, square, KING, false);
}

// First jumps of one group: pieces on the group's source squares whose
// neighbour holds an opponent and whose landing square is empty, visited in
// ascending order of the landing square.
template <int COLOUR, bool KING, bool ODD>
void firstjumps(const Position& p, Move* movelist, int* scores, int* count, const Jump& d)
{
    using S = Side<COLOUR>;
    uint32_t opp = S::oppmen(p) | S::oppkings(p);
    uint32_t empty = ~(p.bm | p.bk | p.wm | p.wk);
    uint32_t pieces = (KING ? S::kings(p) : S::men(p)) & d.from;
    uint32_t sources = pieces & shift(opp, -d.over) & shift(empty, -d.land);
    for (; sources != 0; sources &= sources - 1)
        tryjump<COLOUR, KING, ODD>(p, movelist, scores, count, Move{0, 0, 0, 0}, sources & (0 - sources), d);
}

}  // namespace

void bmjumpeven(const Position& p, Move* l, int* s, int* n, const Move& m, uint32_t sq)
{
    continuejump<BLACK, false, false>(p, l, s, n, m, sq);
}
void bmjumpodd(const Position& p, Move* l, int* s, int* n, const Move& m, uint32_t sq)
{
    continuejump<BLACK, false, true>(p, l, s, n, m, sq);
}
void bkjumpeven(const Position& p, Move* l, int* s, int* n, const Move& m, uint32_t sq)
{
    continuejump<BLACK, true, false>(p, l, s, n, m, sq);
}
void bkjumpodd(const Position& p, Move* l, int* s, int* n, const Move& m, uint32_t sq)
{
    continuejump<BLACK, true, true>(p, l, s, n, m, sq);
}
void wmjumpeven(const Position& p, Move* l, int* s, int* n, const Move& m, uint32_t sq)
{
    continuejump<WHITE, false, false>(p, l, s, n, m, sq);
}
void wmjumpodd(const Position& p, Move* l, int* s, int* n, const Move& m, uint32_t sq)
{
    continuejump<WHITE, false, true>(p, l, s, n, m, sq);
}
void wkjumpeven(const Position& p, Move* l, int* s, int* n, const Move& m, uint32_t sq)
{
    continuejump<WHITE, true, false>(p, l, s, n, m, sq);
}
void wkjumpodd(const Position& p, Move* l, int* s, int* n, const Move& m, uint32_t sq)
{
    continuejump<WHITE, true, true>(p, l, s, n, m, sq);
}

int generatecaptures(const Position& p, Move* movelist, int* scores, int colour, int hashindex)
{
    int count = 0;
    if (colour == BLACK) {
        firstjumps<BLACK, false, true>(p, movelist, scores, &count, UPRIGHT_ODD);
        firstjumps<BLACK, false, false>(p, movelist, scores, &count, UPRIGHT_EVEN);
        firstjumps<BLACK, false, true>(p, movelist, scores, &count, UPLEFT_ODD);
        firstjumps<BLACK, false, false>(p, movelist, scores, &count, UPLEFT_EVEN);
        if (p.bk) {
            firstjumps<BLACK, true, false>(p, movelist, scores, &count, UPRIGHT_EVEN);
            firstjumps<BLACK, true, true>(p, movelist, scores, &count, UPRIGHT_ODD);
            firstjumps<BLACK, true, false>(p, movelist, scores, &count, UPLEFT_EVEN);
            firstjumps<BLACK, true, true>(p, movelist, scores, &count, UPLEFT_ODD);
            firstjumps<BLACK, true, false>(p, movelist, scores, &count, DOWNRIGHT_EVEN);
            firstjumps<BLACK, true, true>(p, movelist, scores, &count, DOWNRIGHT_ODD);
            firstjumps<BLACK, true, false>(p, movelist, scores, &count, DOWNLEFT_EVEN);
            firstjumps<BLACK, true, true>(p, movelist, scores, &count, DOWNLEFT_ODD);
        }
    } else {
        firstjumps<WHITE, false, false>(p, movelist, scores, &count, DOWNRIGHT_EVEN);
        firstjumps<WHITE, false, true>(p, movelist, scores, &count, DOWNRIGHT_ODD);
        firstjumps<WHITE, false, false>(p, movelist, scores, &count, DOWNLEFT_EVEN);
        firstjumps<WHITE, false, true>(p, movelist, scores, &count, DOWNLEFT_ODD);
        if (p.wk) {
            firstjumps<WHITE, true, false>(p, movelist, scores, &count, UPRIGHT_EVEN);
            firstjumps<WHITE, true, true>(p, movelist, scores, &count, UPRIGHT_ODD);
            firstjumps<WHITE, true, false>(p, movelist, scores, &count, UPLEFT_EVEN);
            firstjumps<WHITE, true, true>(p, movelist, scores, &count, UPLEFT_ODD);
            firstjumps<WHITE, true, false>(p, movelist, scores, &count, DOWNRIGHT_EVEN);
            firstjumps<WHITE, true, true>(p, movelist, scores, &count, DOWNRIGHT_ODD);
            firstjumps<WHITE, true, false>(p, movelist, scores, &count, DOWNLEFT_EVEN);
            firstjumps<WHITE, true, true>(p, movelist, scores, &count, DOWNLEFT_ODD);
        }
    }
    addhashbonus(scores, hashindex);
    return count;
}
