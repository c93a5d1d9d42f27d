// The frame of the positional pass, the term that stands in for the king
// block when no kings are on the board, and the closing steps: endings
// decided by free kings or a man up, the side to move, drawish endings and
// the final sign.
#include "board/piececounts.h"
#include "board/squares.h"
#include "eval/backrank.h"
#include "eval/evaluation.h"
#include "eval/pattern.h"
#include "eval/positionalpass.h"
#include "eval/tempo.h"

namespace {

// The home corner of each side's kings: a free king still there has not
// yet gone to work.
constexpr uint32_t BLACKKINGHOME = squares({25, 28, 29, 30, 31, 32});
constexpr uint32_t WHITEKINGHOME = squares({1, 2, 3, 4, 5, 8});
static_assert(mirrorbits(BLACKKINGHOME) == WHITEKINGHOME);

// Equal men, no kings: a runaway against none counts while the side's back
// rank still guards against the opponent's.
int nokings(const Board& b, const PassState& st)
{
    if (bmcount != wmcount || bmcount > 7)
        return 0;
    int s = 0;
    if (st.blackrunaways > 0 && st.whiterunaways == 0 && guardblack[blackbyte(b.bm)] != 0)
        s += 10;
    if (st.blackrunaways == 0 && st.whiterunaways > 0 && guardwhite[whitebyte(b.wm)] != 0)
        s -= 10;
    return s;
}

// A side with a free king against none, and no runaway to fear.
int freeking(const Board& b, PassState& st)
{
    int fb = st.blackfreekings, fw = st.whitefreekings;
    if (fb != 0 && fw == 0 && st.whiterunaways == 0) {
        if (bmcount == wmcount - 2)
            st.error += 50;
        return guardblack[blackbyte(b.bm)] + 20 + ((b.bk & ~BLACKKINGHOME) ? 40 : 0);
    }
    if (fb == 0 && fw != 0 && st.blackrunaways == 0) {
        if (wmcount == bmcount - 2)
            st.error += 50;
        return -guardwhite[whitebyte(b.wm)] - 20 - ((b.wk & ~WHITEKINGHOME) ? 40 : 0);
    }
    return 0;
}

// A man up without kings in a crowded middle game: the extra man is worth
// less when it was won by running ahead against an intact back rank.
int manup(const Board& b, PassState& st)
{
    int m = st.tempo, r = st.runawayscore;
    if (bmcount == wmcount + 1 && st.nm > 12 && r <= 0) {
        int g = guardwhite[whitebyte(b.wm)];
        if (g != 0 && r < 0)
            st.error += 50;
        if (m > 4 && g != 0)
            return guardblack[blackbyte(b.bm)] - 2 * m - g - 4 * ((b.bm & squaremask(28)) != 0) -
                   4 * ((b.bm & squaremask(21)) != 0);
    }
    if (bmcount == wmcount - 1 && st.nm > 12 && r >= 0) {
        int g = guardblack[blackbyte(b.bm)];
        if (g != 0 && r > 0)
            st.error += 50;
        if (m < -4 && g != 0)
            return -2 * m - guardwhite[whitebyte(b.wm)] + g + 4 * ((b.wm & squaremask(12)) != 0) +
                   4 * ((b.wm & squaremask(5)) != 0);
    }
    return 0;
}

template <class Terms>
int positionalpass(const Position& p, int colour, PassState& st, Terms& terms)
{
    Board b = boardof(p);
    st = PassState{};
    st.nm = bmcount + wmcount;
    st.nk = bkcount + wkcount;
    st.total = st.nm + st.nk;
    st.nb = bmcount + bkcount;
    st.nw = wmcount + wkcount;
    st.P = tempoweight[st.nm];
    st.blackfreekings = bkcount;
    st.whitefreekings = wkcount;

    int s = 0;
    if (st.nm > 0)
        s += menblock(b, colour, st, terms);
    if (st.nk > 0) {
        s += kingblock(b, st, terms);
    } else {
        int v = nokings(b, st);
        terms.add(TERM_NOKINGS, v);
        s += v;
    }

    int v = freeking(b, st);
    terms.add(TERM_FREEKING, v);
    s += v;
    if (st.nk == 0) {
        v = manup(b, st);
        terms.add(TERM_MANUP, v);
        s += v;
    }
    v = colour == BLACK ? 3 : -3;
    terms.add(TERM_SIDETOMOVE, v);
    s += v;

    if (st.total <= 10 && st.nb == st.nw && wmcount - st.whiterunaways <= 1 && bmcount - st.blackrunaways <= 1)
        st.halve = 1;
    return colour == BLACK ? s : -s;
}

}  // namespace

int positionalevaluation(const Position& p, int colour, int* error, int* halvescore)
{
    PassState st;
    NoTerms none;
    int v = positionalpass(p, colour, st, none);
    *error += st.error;
    if (st.halve)
        *halvescore = 1;
    return v;
}

int positionalterms(const Position& p, int colour, PositionalTerms& terms, PassState& state)
{
    terms = PositionalTerms{};
    return positionalpass(p, colour, state, terms);
}
