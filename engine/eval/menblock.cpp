// The men block of the positional pass: advance, back rank, outposts, edge
// files, formations, structure, balance, back-rank contacts, the centre,
// the forward post, runaway men and diamonds.
#include "board/bitcount.h"
#include "board/piececounts.h"
#include "eval/backrank.h"
#include "eval/menshapes.h"
#include "eval/pattern.h"
#include "eval/positionalpass.h"
#include "eval/side.h"
#include "eval/tempo.h"

namespace {

// A man on the side square 20 or 13 facing the men ahead of it.
constexpr Pattern OUTPOST20HELD = blackmen({20}) & whitemen({24});
constexpr Pattern OUTPOST20OPEN = blackmen({20}) & empty({24});
constexpr Pattern OUTPOST13HELD = blackmen({13}) & whitemen({17, 21});
constexpr Pattern OUTPOST13OPEN = blackmen({13}) & empty({17, 21});

template <int C>
int outposts(const Board& b)
{
    return 4 * has<C, OUTPOST20HELD>(b) - has<C, OUTPOST20OPEN>(b) + 4 * has<C, OUTPOST13HELD>(b) -
           has<C, OUTPOST13OPEN>(b);
}

// A full edge file of men is stiff.
constexpr Pattern EDGEFILE4 = blackmen({4, 12, 20});
constexpr Pattern EDGEFILE1 = blackmen({1, 5, 13});
static_assert(whitemen({29, 21, 13}) == mirror(EDGEFILE4));
static_assert(whitemen({32, 28, 20}) == mirror(EDGEFILE1));

template <int C>
int edgefiles(const Board& b)
{
    return -2 * has<C, EDGEFILE4>(b) - 2 * has<C, EDGEFILE1>(b);
}

// Three men on an edge file holding four of the opponent's.
constexpr Pattern LEFTWING = blackmen({5, 9, 13}) & whitemen({14, 17, 18, 22});
constexpr Pattern LEFTWINGBARE = LEFTWING & empty({1, 6});
constexpr uint32_t LEFTWINGBACK = squares({1, 6});
constexpr Pattern RIGHTWING = blackmen({12, 16, 20}) & whitemen({19, 23, 24, 27});
constexpr Pattern RIGHTWINGBARE = RIGHTWING & empty({4, 8, 11});
constexpr uint32_t RIGHTWINGBACK = squares({4, 8, 11});

template <int C>
int formations(const Board& b, int w)
{
    using S = Side<C>;
    int v = 0;
    if (has<C, LEFTWING>(b))
        v += w * has<C, LEFTWINGBARE>(b) + w * (countbits(S::men(b) & S::at(LEFTWINGBACK)) < 2);
    if (has<C, RIGHTWING>(b))
        v += w * has<C, RIGHTWINGBARE>(b) + w * (countbits(S::men(b) & S::at(RIGHTWINGBACK)) < 2);
    return v;
}

// Structures of the middle game's end, worth more as men come off.
constexpr Pattern BACKPAIR = blackmen({1, 2});
constexpr uint32_t BACKPAIRWIDE = squares({5, 9, 13, 14, 17, 21});
constexpr uint32_t BACKPAIRFILE = squares({5, 9, 13});
constexpr Pattern WEDGED13 = blackmen({13, 14, 17}) & whitemen({21, 26});
constexpr Pattern CRAMPED5 = blackmen({1, 5, 6, 9}) & whitemen({13, 18}) & empty({2, 14});
constexpr Pattern HOLD5 = blackmen({5, 6}) & whitemen({13, 14, 17}) & empty({1, 9, 21, 25, 29, 30});
constexpr Pattern HOLD9 = blackmen({9, 13}) & whitemen({17, 21, 22}) & empty({5, 25});
constexpr Pattern HOLD3 = blackmen({3, 8}) & whitemen({12, 16, 20}) & empty({4, 15});
constexpr Pattern HOLD11 = blackmen({11, 12}) & whitemen({19, 20, 24}) & empty({4, 8, 16, 18, 28, 32});
constexpr Pattern HOLD13 = blackmen({13, 14}) & whitemen({21, 22, 25}) & empty({5, 9, 17, 23, 29});
constexpr Pattern FILE5 = blackmen({5, 9, 13}) & whitemen({17, 21, 22});

template <int C>
int structure(const Board& b, int n)
{
    using S = Side<C>;
    int v = 0;
    if (has<C, BACKPAIR>(b)) {
        v += n * (countbits(S::oppmen(b) & S::at(BACKPAIRWIDE)) > 2);
        v += n * (countbits(S::oppmen(b) & S::at(BACKPAIRFILE)) == 2);
    }
    v -= n * has<C, WEDGED13>(b);
    v -= n * has<C, CRAMPED5>(b);
    v += n * (has<C, HOLD5>(b) + has<C, HOLD9>(b) + has<C, HOLD3>(b) + has<C, HOLD11>(b) + has<C, HOLD13>(b) +
              has<C, FILE5>(b));
    return v;
}

// Columns 1 to 8 from square 5's side to square 4's.
constexpr uint32_t COLUMN1 = squares({5, 13, 21, 29});
constexpr uint32_t COLUMN2 = squares({1, 9, 17, 25});
constexpr uint32_t COLUMN3 = squares({6, 14, 22, 30});
constexpr uint32_t COLUMN4 = squares({2, 10, 18, 26});
constexpr uint32_t COLUMN5 = squares({7, 15, 23, 31});
constexpr uint32_t COLUMN6 = squares({3, 11, 19, 27});
constexpr uint32_t COLUMN7 = squares({8, 16, 24, 32});
constexpr uint32_t COLUMN8 = squares({4, 12, 20, 28});
static_assert((COLUMN1 | COLUMN2 | COLUMN3 | COLUMN4 | COLUMN5 | COLUMN6 | COLUMN7 | COLUMN8) == 0xFFFFFFFF);
static_assert(mirrorbits(COLUMN1) == COLUMN8 && mirrorbits(COLUMN2) == COLUMN7 && mirrorbits(COLUMN3) == COLUMN6 &&
              mirrorbits(COLUMN4) == COLUMN5);
constexpr uint32_t MIDCOLUMNS = COLUMN3 | COLUMN4 | COLUMN5 | COLUMN6;

// Men in the middle columns minus men in the outer ones.
int centre(uint32_t men)
{
    return 2 * countbits(men & MIDCOLUMNS) - countbits(men);
}

// 3, 2, 1 for columns 1, 2, 3 against 8, 7, 6: how lopsided the men stand.
int balance(uint32_t men)
{
    int left = countbits(men & (COLUMN1 | COLUMN2 | COLUMN3)) + countbits(men & (COLUMN1 | COLUMN2)) +
               countbits(men & COLUMN1);
    int right = countbits(men & (COLUMN8 | COLUMN7 | COLUMN6)) + countbits(men & (COLUMN8 | COLUMN7)) +
                countbits(men & COLUMN8);
    return left - right;
}

int magnitude(int x)
{
    return x < 0 ? -x : x;
}

// A man on the opponent's back rank's doorstep, pinned against the back
// rank: it costs the opponent tempo and freedom.
constexpr Pattern CONTACT3 = blackmen({3}) & whitemen({12});
constexpr Pattern CONTACT1 = blackmen({1}) & whitemen({5});
constexpr Pattern CONTACT1BY9 = CONTACT1 & whitemen({9}) & empty({10});
constexpr Pattern CONTACT1BY13 = CONTACT1 & whitemen({13}) & empty({10});
static_assert((whitemen({30}) & blackmen({21})) == mirror(CONTACT3));
static_assert((whitemen({32}) & blackmen({28})) == mirror(CONTACT1));
static_assert((whitemen({32}) & blackmen({28}) & blackmen({24}) & empty({23})) == mirror(CONTACT1BY9));
static_assert((whitemen({32}) & blackmen({28}) & blackmen({20}) & empty({23})) == mirror(CONTACT1BY13));

// The bonus o of the side; adds the side's change of tempo to m when
// advancing still pays.
template <int C>
int contacts(const Board& b, const PassState& st, int& m)
{
    int o = 0;
    if (has<C, CONTACT3>(b)) {
        if (st.P > 0)
            m += 5;
        o += 8;
    }
    if (has<C, CONTACT1>(b)) {
        if (st.P > 0)
            m += 6;
        if (st.total > 10)
            o += 8;
        if (has<C, CONTACT1BY9>(b) || has<C, CONTACT1BY13>(b))
            o += 20;
    }
    return o;
}

// A man on 19 lodged in front of the opponent's corner man.
constexpr Pattern FORWARDPOST = blackmen({19}) & whitemen({28});
constexpr Pattern FORWARDPOSTALONE = FORWARDPOST & nowhitemen({27, 31, 32});
static_assert((whitemen({14}) & blackmen({5})) == mirror(FORWARDPOST));
static_assert((whitemen({14}) & blackmen({5}) & noblackmen({1, 2, 6})) == mirror(FORWARDPOSTALONE));

template <int C>
int forwardpost(const Board& b)
{
    return 5 * has<C, FORWARDPOST>(b) + 2 * has<C, FORWARDPOSTALONE>(b);
}

}  // namespace

// The rule helpers are folded into the block: it runs at every leaf.
template <class Terms>
[[gnu::flatten]] int menblock(const Board& b, int colour, PassState& st, Terms& terms)
{
    int s = 0;
    auto term = [&s, &terms](int t, int v) {
        terms.add(t, v);
        s += v;
    };

    int m = tempo<BLACK>(b.bm) - tempo<WHITE>(b.wm);

    term(TERM_BACKRANK, backrankblack[blackbyte(b.bm)] - backrankwhite[whitebyte(b.wm)]);
    term(TERM_OUTPOSTS, outposts<BLACK>(b) - outposts<WHITE>(b));
    term(TERM_EDGEFILES, edgefiles<BLACK>(b) - edgefiles<WHITE>(b));

    int w = 20 - st.nm < 4 ? 4 : 20 - st.nm;
    term(TERM_FORMATIONS, formations<BLACK>(b, w) - formations<WHITE>(b, w));

    if (st.nm <= 12) {
        int n = 20 - st.nm;
        term(TERM_STRUCTURE, structure<BLACK>(b, n) - structure<WHITE>(b, n));
    }

    if (bmcount == wmcount)
        term(TERM_BALANCE, centre(b.bm) - centre(b.wm) + magnitude(balance(b.wm)) - magnitude(balance(b.bm)));

    int blackm = 0, whitem = 0;
    int o = contacts<BLACK>(b, st, blackm) - contacts<WHITE>(b, st, whitem);
    m += blackm - whitem;
    st.tempo = m;
    term(TERM_CONTACTS, o);
    term(TERM_TEMPO, st.P * m);
    term(TERM_CENTREMEN, countbits(b.bm & MIDDLE) - countbits(b.wm & MIDDLE));
    term(TERM_ENTRIES, entries<BLACK>(b) - entries<WHITE>(b));
    term(TERM_FORWARDPOST, forwardpost<BLACK>(b) - forwardpost<WHITE>(b));

    int direct = runawaymen(b, colour, st);
    term(TERM_RUNAWAYS, st.runawayscore + direct);
    term(TERM_DIAMONDS, -10 * diamonds<BLACK>(b) + 10 * diamonds<WHITE>(b));
    return s;
}

template int menblock<NoTerms>(const Board&, int, PassState&, NoTerms&);
template int menblock<PositionalTerms>(const Board&, int, PassState&, PositionalTerms&);
