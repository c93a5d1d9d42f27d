// Runaway men: men whose way to the crowning row nothing can bar, valued
// so that with their share of the advance they are worth a fixed amount.
#include "eval/pattern.h"
#include "eval/positionalpass.h"
#include "eval/side.h"

namespace {

// One row before crowning.
constexpr uint32_t ROW6 = squares({25, 26, 27, 28});
constexpr Pattern RUN28 = blackmen({28}) & empty({32});
constexpr Pattern RUN27A = blackmen({27}) & empty({31});
constexpr Pattern RUN27B = blackmen({27}) & empty({32});
constexpr Pattern RUN26A = blackmen({26}) & empty({30});
constexpr Pattern RUN26B = blackmen({26}) & empty({31});
constexpr Pattern RUN25 = blackmen({25}) & nowhitemen({30});
// A white man on 30 stops the man on 25 unless it is tied to its corner.
constexpr Pattern RUN25TIED = blackmen({25, 21}) & whitemen({30}) & empty({29}) & nowhitemen({26}) &
                              nowhitekings({13, 14, 15, 17, 18, 21, 22, 23, 25, 26, 29, 30, 31});
// With a second white man on 31 the tied man earns the fixed direct bonus instead of a place in
// the count.
constexpr Pattern RUN25TIED31 = RUN25TIED & whitemen({31});
// These checks spell out White's squares by hand, so a change to one of Black's patterns stops the
// build until its mirror is changed too. For RUN28, 28 becomes 33 - 28 = 5 and 32 becomes 1.
static_assert((whitemen({5}) & empty({1})) == mirror(RUN28));
static_assert((whitemen({6}) & empty({1})) == mirror(RUN27B));
static_assert((whitemen({6}) & empty({2})) == mirror(RUN27A));
static_assert((whitemen({7}) & empty({2})) == mirror(RUN26B));
static_assert((whitemen({7}) & empty({3})) == mirror(RUN26A));
static_assert((whitemen({8}) & noblackmen({3})) == mirror(RUN25));
static_assert((whitemen({8}) & blackmen({3}) & empty({4}) & whitemen({12}) & noblackmen({7}) &
               noblackkings({2, 3, 4, 7, 8, 10, 11, 12, 15, 16, 18, 19, 20})) == mirror(RUN25TIED));
static_assert((mirror(RUN25TIED) & blackmen({2})) == mirror(RUN25TIED31));

// Two rows before crowning.
constexpr uint32_t ROW5 = squares({21, 22, 23, 24});
// From here the way ahead need only be free of white pieces; a black piece on it does not spoil
// the match.
constexpr Pattern RUN24 = blackmen({24}) & nowhitepieces({28, 32});
constexpr Pattern RUN23A = blackmen({23}) & nowhitepieces({26, 30, 31});
constexpr Pattern RUN23B = blackmen({23}) & nowhitepieces({27, 31, 32});
constexpr Pattern RUN22A = blackmen({22}) & nowhitepieces({26, 30, 31});
constexpr Pattern RUN22B = blackmen({22}) & nowhitepieces({25, 29, 30});
// The man's one step is to 25, where a king on 22 could jump it and land on 29.
constexpr Pattern RUN21 = blackmen({21}) & nowhitepieces({25, 29, 30}) & nowhitekings({22});
// With the move, 20 and 23 break through against the man on 31.
constexpr Pattern RUNONMOVE = whitemen({31}) & blackmen({20, 23}) & empty({24, 27, 32});
// The break runs 23-27, 31x24, 20x27. With a man on 19 and 15 empty, White's jump goes on from 24
// over 19 to 15, leaving 20 nothing to take.
constexpr Pattern RUNONMOVEBARRED = RUNONMOVE & empty({15}) & blackmen({19});
static_assert((whitemen({9}) & noblackpieces({1, 5})) == mirror(RUN24));
static_assert((whitemen({10}) & noblackpieces({7, 3, 2})) == mirror(RUN23A));
static_assert((whitemen({10}) & noblackpieces({6, 2, 1})) == mirror(RUN23B));
static_assert((whitemen({11}) & noblackpieces({7, 3, 2})) == mirror(RUN22A));
static_assert((whitemen({11}) & noblackpieces({8, 4, 3})) == mirror(RUN22B));
static_assert((whitemen({12}) & noblackpieces({8, 4, 3}) & noblackkings({11})) == mirror(RUN21));
static_assert((blackmen({2}) & whitemen({13, 10}) & empty({9, 6, 1})) == mirror(RUNONMOVE));
static_assert((mirror(RUNONMOVE) & empty({18}) & whitemen({14})) == mirror(RUNONMOVEBARRED));

// Three rows before crowning: every square the man could pass is clear.
constexpr uint32_t ROW4 = squares({17, 18, 19, 20});
// A king on 19 could jump the man once it stands on 24, landing on 28.
constexpr Pattern RUN20 = blackmen({20}) & nowhitepieces({24, 27, 28, 31, 32}) & nowhitekings({19});
constexpr Pattern RUN19 = blackmen({19}) & nowhitepieces({23, 24, 26, 27, 28, 30, 31, 32});
constexpr Pattern RUN18 = blackmen({18}) & nowhitepieces({22, 23, 25, 26, 27, 29, 30, 31, 32});
constexpr Pattern RUN17 = blackmen({17}) & nowhitepieces({21, 22, 25, 26, 29, 30, 31});
static_assert((whitemen({13}) & noblackpieces({9, 6, 5, 2, 1}) & noblackkings({14})) == mirror(RUN20));
static_assert((whitemen({14}) & noblackpieces({10, 9, 7, 6, 5, 3, 2, 1})) == mirror(RUN19));
static_assert((whitemen({15}) & noblackpieces({11, 10, 8, 7, 6, 4, 3, 2, 1})) == mirror(RUN18));
static_assert((whitemen({16}) & noblackpieces({12, 11, 8, 7, 4, 3, 2})) == mirror(RUN17));

// The man on 23 against the pair on 30 and 32.
constexpr Pattern BREAKTHROUGH = blackmen({23}) & whitemen({30, 32}) & empty({31});
// White's men on 30 and 32 rule out every two-row pattern above for 22, 23 and 24, so these
// helpers are not paid twice.
constexpr Pattern BREAKTHROUGH24 = BREAKTHROUGH & empty({27, 28}) & blackmen({24});
constexpr Pattern BREAKTHROUGH22 = BREAKTHROUGH & empty({25, 26}) & blackmen({22});
static_assert((whitemen({10}) & blackmen({3, 1}) & empty({2})) == mirror(BREAKTHROUGH));
static_assert((mirror(BREAKTHROUGH) & empty({6, 5}) & whitemen({9})) == mirror(BREAKTHROUGH24));
static_assert((mirror(BREAKTHROUGH) & empty({8, 7}) & whitemen({11})) == mirror(BREAKTHROUGH22));

// One side's runaways, valued from its own view.
struct Runaways {
    // The score varies with P, while direct is a fixed bonus kept apart from it. Only men one or
    // two rows from crowning enter count.
    int score, count, breakthrough, direct;
};

template <int C>
Runaways runaways(const Board& b, int colour, int P)
{
    using S = Side<C>;
    // Advance is paid elsewhere at P a row, so P is taken off here. With six men P is 1: a man on
    // row 6 gets 6 * 3 = 18, plus 6 for its rows, 24 in all; with fourteen men P is -1 and 30 - 6
    // is again 24. Row 5 comes to 20 and row 4 to 12.
    int r6 = 6 * (4 - P), r5 = 5 * (4 - P), r4 = 4 * (3 - P);
    Runaways r{0, 0, 0, 0};
    uint32_t men = S::men(b);

    // Each pattern tested inside needs a man on this row, so the test skips work without losing a
    // match.
    if (men & S::at(ROW6)) {
        // The two ways of one man are joined with ||, so a man on 27 with both 31 and 32 empty
        // counts once.
        int n = has<C, RUN28>(b) + (has<C, RUN27A>(b) || has<C, RUN27B>(b)) + (has<C, RUN26A>(b) || has<C, RUN26B>(b)) +
                has<C, RUN25>(b);
        // This needs a white man on 30 and RUN25 forbids one, so the man on 25 cannot count twice.
        if (has<C, RUN25TIED>(b)) {
            if (has<C, RUN25TIED31>(b))
                r.direct += 8;
            else
                n++;
        }
        r.count += n;
        r.score += n * r6;
    }

    if (men & S::at(ROW5)) {
        int n = has<C, RUN24>(b) + (has<C, RUN23A>(b) || has<C, RUN23B>(b)) + (has<C, RUN22A>(b) || has<C, RUN22B>(b)) +
                has<C, RUN21>(b);
        // Only the side to move can start the break. The man it needs on 31 spoils both patterns
        // for 23, so that man is not counted already.
        if (colour == C && has<C, RUNONMOVE>(b) && !has<C, RUNONMOVEBARRED>(b))
            n++;
        r.count += n;
        r.score += n * r5;
    }

    // These men raise the score but not the count, so tests for a side without runaways do not see
    // them.
    if (men & S::at(ROW4))
        r.score += r4 * (has<C, RUN20>(b) + has<C, RUN19>(b) + has<C, RUN18>(b) + has<C, RUN17>(b));

    // The pair sets the flag even without a helper; with both helpers and P at 1 the score gains 2
    // * 15 = 30.
    if (has<C, BREAKTHROUGH>(b)) {
        r.breakthrough = 1;
        r.score += r5 * (has<C, BREAKTHROUGH24>(b) + has<C, BREAKTHROUGH22>(b));
    }
    return r;
}

}  // namespace

// The rule helpers are folded into the block: it runs at every leaf.
[[gnu::flatten]] int runawaymen(const Board& b, int colour, PassState& st)
{
    // P must already be set in the state, and both sides use the same value.
    Runaways black = runaways<BLACK>(b, colour, st.P);
    Runaways white = runaways<WHITE>(b, colour, st.P);
    st.runawayscore = black.score - white.score;
    st.blackrunaways = black.count;
    st.whiterunaways = white.count;
    st.blackbreakthrough = black.breakthrough;
    st.whitebreakthrough = white.breakthrough;
    return black.direct - white.direct;
}
