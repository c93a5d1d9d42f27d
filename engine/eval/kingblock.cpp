// The king block of the positional pass: placement, kings trapped or tied
// to a duty near the corners, kings against men, the holding of side men
// and a mobility scan of every king no rule has settled.
#include "board/bitcount.h"
#include "board/piececounts.h"
#include "board/squares.h"
#include "eval/kingshapes.h"
#include "eval/pattern.h"
#include "eval/positionalpass.h"
#include "eval/side.h"

namespace {

// One side's free kings and the kings still to be scanned. Marking a king
// toggles it, so a king marked twice is scanned after all.
struct Kings {
    int free;
    uint32_t scan;
    void mark(uint32_t squares) { scan ^= squares; }
    void settle(uint32_t squares)
    {
        free--;
        scan ^= squares;
    }
};

// Kings in a corner whose every step is taken at once.
constexpr Pattern TRAPPED29 = blackkings({29}) & whitemen({30}) & empty({21});
constexpr Pattern TRAPPED31 = blackkings({31}) & whitemen({30, 32}) & empty({23});
constexpr Pattern TRAPPED30A = blackkings({30}) & whitemen({29, 31}) & empty({22});
constexpr Pattern TRAPPED30B = blackkings({30}) & whitemen({21, 25});
constexpr uint32_t TRAPPEDPAIRKINGS = squares({25, 29});
constexpr Pattern TRAPPEDPAIR = blackmen({21}) & whitemen({26, 30}) & empty({17});
constexpr Pattern TRAPPED32 = blackkings({32}) & whitemen({28, 31});
// White's trapped kings stand on 4, 2, 3, 4 or 8, and 1.
static_assert((whitekings({4}) & blackmen({3}) & empty({12})) == mirror(TRAPPED29));
static_assert(mirrorbits(squares({31})) == squares({2}) && mirrorbits(squares({30})) == squares({3}));
static_assert(mirrorbits(TRAPPEDPAIRKINGS) == squares({4, 8}) && mirrorbits(squares({32})) == squares({1}));

// The side's kings trapped; returns the adjustment a. The kings on 31 and
// 30 carry no value of their own: they stop counting as free and are left
// out of the scan, which would otherwise charge them again.
template <int C>
int trapped(const Board& b, Kings& own)
{
    using S = Side<C>;
    int a = 0;
    if (has<C, TRAPPED29>(b)) {
        a -= 20;
        own.settle(S::at(squares({29})));
    }
    if (has<C, TRAPPED31>(b))
        own.settle(S::at(squares({31})));
    if (has<C, TRAPPED30A>(b) || has<C, TRAPPED30B>(b))
        own.settle(S::at(squares({30})));
    uint32_t pair = S::kings(b) & S::at(TRAPPEDPAIRKINGS);
    if (pair && has<C, TRAPPEDPAIR>(b)) {
        a -= 10;
        own.settle(pair);
    }
    if (has<C, TRAPPED32>(b)) {
        a -= 10;
        own.settle(S::at(squares({32})));
    }
    return a;
}

// An opposing king on 2 locked in by the men on 1 and 3.
constexpr Pattern LOCKED2 = whitekings({2}) & blackmen({1, 3}) & whitemen({6, 7, 10});
static_assert((blackkings({31}) & whitemen({30, 32}) & blackmen({23, 26, 27})) == mirror(LOCKED2));

// The side's kings tied to the defence of its men on 21, 22 and 25
// against the opposing man on 30.
constexpr Pattern DEFENCE = whitemen({30}) & blackmen({21});
constexpr Pattern DEFENCE29BY25 = DEFENCE & blackkings({29}) & blackmen({25});
constexpr Pattern DEFENCE29BY22 = DEFENCE & blackkings({29}) & blackmen({22});
constexpr Pattern DEFENCE25BY22 = DEFENCE & blackkings({25}) & blackmen({22});
constexpr Pattern DEFENCEMEN = DEFENCE & blackmen({22, 25});
constexpr Pattern DEFENCEOPEN = whitemen({30}) & blackkings({29}) & blackmen({22}) & empty({21});
static_assert((blackmen({3}) & whitemen({12}) & whitekings({4}) & whitemen({8})) == mirror(DEFENCE29BY25));
static_assert((blackmen({3}) & whitemen({12}) & whitekings({8}) & whitemen({11})) == mirror(DEFENCE25BY22));

template <int C>
int defenders(const Board& b, Kings& own)
{
    using S = Side<C>;
    int v = 0;
    if (has<C, DEFENCE>(b)) {
        if (has<C, DEFENCE29BY25>(b)) {
            v -= 200;
            own.mark(S::at(squares({29})));
        }
        if (has<C, DEFENCE29BY22>(b)) {
            v -= 100;
            own.mark(S::at(squares({29})));
        }
        if (has<C, DEFENCE25BY22>(b)) {
            v -= 100;
            own.mark(S::at(squares({25})));
        }
        if (has<C, DEFENCEMEN>(b))
            v -= 100;
    }
    if (has<C, DEFENCEOPEN>(b)) {
        v -= 50;
        own.mark(S::at(squares({29})));
    }
    return v;
}

// The side's man on 2 holding opposing kings in the corner.
constexpr Pattern PRESSURE = blackmen({2});
constexpr Pattern PRESSUREFULL = PRESSURE & whitepieces({1, 5, 6, 9});
constexpr uint32_t PRESSUREFULLKINGS = squares({1, 5});
constexpr Pattern PRESSURE1 = PRESSURE & whitekings({1}) & whitemen({5});
constexpr Pattern PRESSURE1KING10 = PRESSURE1 & blackkings({10});
constexpr Pattern PRESSURE1OPEN = PRESSURE1 & empty({9}) & nowhitemen({13});
constexpr uint32_t PRESSURE9KINGS = squares({1, 5, 6});
constexpr Pattern PRESSURE9 = PRESSURE & whitemen({9});
static_assert((whitemen({31}) & blackpieces({24, 27, 28, 32})) == mirror(PRESSUREFULL));
static_assert((whitemen({31}) & blackkings({32}) & blackmen({28})) == mirror(PRESSURE1));
static_assert(mirrorbits(PRESSURE9KINGS) == squares({32, 28, 27}));

template <int C>
int pressure(const Board& b, Kings& opp, int& error)
{
    using S = Side<C>;
    int v = 0;
    if (!has<C, PRESSURE>(b))
        return 0;
    if (has<C, PRESSUREFULL>(b)) {
        uint32_t kings = S::oppkings(b) & S::at(PRESSUREFULLKINGS);
        v += 300;
        error += 200;
        opp.free -= countbits(kings);
        opp.mark(kings);
    }
    if (has<C, PRESSURE1>(b)) {
        // The king on 1 counts as held only when one of the two bonuses
        // applies.
        bool held = false;
        if (has<C, PRESSURE1KING10>(b)) {
            v += 100;
            held = true;
        } else if (has<C, PRESSURE1OPEN>(b)) {
            v += 30;
            held = true;
        }
        if (held)
            opp.settle(S::at(squares({1})));
    }
    uint32_t kings = S::oppkings(b) & S::at(PRESSURE9KINGS);
    if (kings && has<C, PRESSURE9>(b)) {
        opp.mark(kings);
        v += 15;
        opp.free--;
    }
    return v;
}

// The side's man on 3 against the opposing man on 12.
constexpr Pattern DUEL = blackmen({3}) & whitemen({12});
constexpr Pattern DUELKING4 = DUEL & whitekings({4}) & blackkings({11}) & whitemen({20});
constexpr uint32_t DUELKINGS = squares({4, 8, 11});
constexpr uint32_t DUELATTACKERS = squares({15, 16, 18, 19});
constexpr Pattern DUELMAN8 = DUEL & whitemen({8});
static_assert((whitemen({30}) & blackmen({21}) & blackkings({29}) & whitekings({22}) & blackmen({13})) ==
              mirror(DUELKING4));
static_assert(mirrorbits(DUELKINGS) == squares({29, 25, 22}) && mirrorbits(DUELATTACKERS) == squares({18, 17, 15, 14}));
static_assert((whitemen({30}) & blackmen({21}) & blackmen({25})) == mirror(DUELMAN8));

template <int C>
int cornerduel(const Board& b, Kings& opp, int oppkingcount)
{
    using S = Side<C>;
    if (!has<C, DUEL>(b))
        return 0;
    int v = 0;
    if (has<C, DUELKING4>(b)) {
        opp.settle(S::at(squares({4})));
        v += 50;
    }
    bool attacker = (S::kings(b) & S::at(DUELATTACKERS)) != 0;
    if (oppkingcount == 1) {
        uint32_t kings = S::oppkings(b) & S::at(DUELKINGS);
        if (kings && attacker) {
            opp.settle(kings);
            v += 10;
        }
    } else if (oppkingcount == 0 && attacker && has<C, DUELMAN8>(b)) {
        v += 10;
    }
    return v;
}

// The side's man on 2 with no man of its own on 5.
constexpr Pattern UNSUPPORTED = blackmen({2}) & noblackmen({5});
constexpr uint32_t UNSUPPORTEDKINGS = squares({1, 5});
constexpr Pattern UNSUPPORTEDKING = UNSUPPORTED & blackkings({14}) & nowhitemen({13});
constexpr Pattern UNSUPPORTEDMAN = UNSUPPORTEDKING & whitemen({5});
static_assert((whitemen({31}) & nowhitemen({28}) & whitekings({19}) & noblackmen({20})) == mirror(UNSUPPORTEDKING));
static_assert(mirrorbits(UNSUPPORTEDKINGS) == squares({32, 28}));
static_assert((mirror(UNSUPPORTEDKING) & blackmen({28})) == mirror(UNSUPPORTEDMAN));

template <int C>
int unsupported(const Board& b, Kings& opp, int oppkingcount)
{
    using S = Side<C>;
    if (!has<C, UNSUPPORTED>(b))
        return 0;
    if (oppkingcount == 1) {
        uint32_t kings = S::oppkings(b) & S::at(UNSUPPORTEDKINGS);
        if (kings && has<C, UNSUPPORTEDKING>(b)) {
            opp.settle(kings);
            return 10;
        }
    } else if (oppkingcount == 0 && has<C, UNSUPPORTEDMAN>(b)) {
        return 10;
    }
    return 0;
}

// A man on 11 behind Black's men on 2 and 4 while Black has a king.
constexpr Pattern GUARDEDCORNER = whitemen({11}) & blackmen({2, 4});
static_assert((blackmen({22}) & whitemen({29, 31})) == mirror(GUARDEDCORNER));

// A king next to the one square a side man must step to, so that the man
// cannot move without being taken.
constexpr Pattern HOLD11A = blackkings({11}) & whitemen({12}) & empty({8}) & emptyorwhitemen({4});
constexpr Pattern HOLD11B = blackkings({11}) & whitemen({20}) & empty({16});
constexpr Pattern HOLD14A = blackkings({14}) & whitemen({13}) & empty({9}) & emptyorwhitemen({5});
constexpr Pattern HOLD14B = blackkings({14}) & whitemen({21}) & empty({17});
constexpr Pattern HOLD19A = blackkings({19}) & whitemen({20}) & empty({16}) & emptyorwhitemen({12});
constexpr Pattern HOLD19B = blackkings({19}) & whitemen({28}) & empty({24});
constexpr Pattern HOLD22A = blackkings({22}) & whitemen({21}) & empty({17}) & emptyorwhitemen({13});
constexpr Pattern HOLD22B = blackkings({22}) & whitemen({29}) & empty({25});

constexpr int HOLDVALUE[3] = {0, 2, 10};

template <int C>
int holding(const Board& b)
{
    return HOLDVALUE[has<C, HOLD11A>(b) + has<C, HOLD11B>(b)] + HOLDVALUE[has<C, HOLD14A>(b) + has<C, HOLD14B>(b)] +
           HOLDVALUE[has<C, HOLD19A>(b) + has<C, HOLD19B>(b)] + HOLDVALUE[has<C, HOLD22A>(b) + has<C, HOLD22B>(b)];
}

// Every king left in the scan set: a king that reaches no centre square or
// few safe squares is worth less, and one with at most one is not free.
template <int C>
int mobility(const Board& b, Kings& own)
{
    int v = 0;
    for (uint32_t scan = own.scan; scan; scan &= scan - 1) {
        uint32_t region = kingregion<C>(b, scan & (0 - scan));
        int c = countbits(region);
        if (!(region & CENTRE))
            v -= 2;
        if (c <= 4)
            v += 2 * c - 10;
        if (c <= 1) {
            own.free--;
            v -= 10;
        }
    }
    return v;
}

}  // namespace

// The rule helpers are folded into the block: it runs at every leaf.
template <class Terms>
[[gnu::flatten]] int kingblock(const Board& b, PassState& st, Terms& terms)
{
    int s = 0;
    auto term = [&s, &terms](int t, int v) {
        terms.add(t, v);
        s += v;
    };
    Kings black{bkcount, b.bk}, white{wkcount, b.wk};

    term(TERM_PLACEMENT, 4 * (countbits(b.bk & CENTRE) - countbits(b.bk & BORDER) - countbits(b.wk & CENTRE) +
                              countbits(b.wk & BORDER)));
    term(TERM_TRAPPED, trapped<BLACK>(b, black) - trapped<WHITE>(b, white));
    term(TERM_LOCKED, 230 * has<BLACK, LOCKED2>(b) - 230 * has<WHITE, LOCKED2>(b));
    term(TERM_DEFENDERS, defenders<BLACK>(b, black) - defenders<WHITE>(b, white));
    term(TERM_PRESSURE, pressure<BLACK>(b, white, st.error) - pressure<WHITE>(b, black, st.error));
    term(TERM_CORNERDUEL, cornerduel<BLACK>(b, white, wkcount) - cornerduel<WHITE>(b, black, bkcount));
    term(TERM_UNSUPPORTED, unsupported<BLACK>(b, white, wkcount) - unsupported<WHITE>(b, black, bkcount));

    if (st.total <= 12)
        term(TERM_KINGSMEN,
             4 * (kingpairs<BLACK>(b) - kingpairs<WHITE>(b)) + 2 * (nearmen<BLACK>(b) - nearmen<WHITE>(b)));

    int fb = black.free, fw = white.free;
    bool blackcentre = (b.bk & CENTRE) != 0, whitecentre = (b.wk & CENTRE) != 0;
    term(TERM_CENTREKING,
         12 * (blackcentre && !whitecentre && fb >= fw) - 12 * (whitecentre && !blackcentre && fw >= fb));

    int breakthrough = 0;
    if (st.whitebreakthrough)
        breakthrough += fb > fw ? 12 : fb == fw ? 6 : 0;
    if (st.blackbreakthrough)
        breakthrough -= fb < fw ? 12 : fb == fw ? 6 : 0;
    term(TERM_BREAKTHROUGH, breakthrough);

    term(TERM_GUARDEDCORNER,
         6 * (bkcount > 0 && has<BLACK, GUARDEDCORNER>(b)) - 6 * (wkcount > 0 && has<WHITE, GUARDEDCORNER>(b)));

    if (st.total <= 10)
        term(TERM_HOLDING, (fw <= fb ? holding<BLACK>(b) : 0) - (fw >= fb ? holding<WHITE>(b) : 0));

    term(TERM_MOBILITY, mobility<BLACK>(b, black) - mobility<WHITE>(b, white));
    st.blackfreekings = black.free;
    st.whitefreekings = white.free;
    return s;
}

template int kingblock<NoTerms>(const Board&, PassState&, NoTerms&);
template int kingblock<PositionalTerms>(const Board&, PassState&, PositionalTerms&);
