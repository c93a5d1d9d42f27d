#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "match/matchstats.h"

namespace {

// The same pairs seen from engine B: a pair worth k/2 to A is worth (4-k)/2
// to B.
Pentanomial swapped(const Pentanomial& p)
{
    Pentanomial r;
    for (int k = 0; k < 5; k++)
        r.pairs[4 - k] = p.pairs[k];
    return r;
}

Pentanomial scaled(const Pentanomial& p, long c)
{
    Pentanomial r;
    for (int k = 0; k < 5; k++)
        r.pairs[k] = p.pairs[k] * c;
    return r;
}

// Assorted pair counts with some spread, none of them symmetric.
const Pentanomial SPREAD[] = {
    {{0, 1, 4, 3, 2}}, {{3, 0, 0, 0, 1}}, {{0, 0, 9, 1, 0}}, {{2, 7, 30, 11, 4}},
    {{1, 0, 0, 0, 0}}, {{0, 2, 0, 0, 1}}, {{5, 1, 1, 1, 0}},
};

}  // namespace

TEST(EloScore, KnownPoints)
{
    struct Case {
        double elo, score;
    };
    // 10^(-400/400) = 1/10, so 400 Elo is 1/(1 + 1/10) = 10/11; 800 is
    // 1/(1 + 1/100); 400 log10(3) gives 1/(1 + 1/3) = 3/4.
    const Case cases[] = {
        {0, 0.5},
        {400, 10.0 / 11},
        {-400, 1.0 / 11},
        {800, 100.0 / 101},
        {400 * std::log10(3.0), 0.75},
        {-400 * std::log10(3.0), 0.25},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(eloscore(c.elo), c.score, 1e-12) << c.elo;
        EXPECT_NEAR(scoreelo(c.score), c.elo, 1e-9) << c.score;
    }
}

TEST(EloScore, InverseAndComplement)
{
    for (double elo = -1200; elo <= 1200; elo += 37.5) {
        EXPECT_NEAR(scoreelo(eloscore(elo)), elo, 1e-8) << elo;
        // The weaker side's expectation is what the stronger one leaves.
        EXPECT_NEAR(eloscore(-elo), 1 - eloscore(elo), 1e-12) << elo;
    }
    for (double s = 0.01; s < 1; s += 0.01)
        EXPECT_NEAR(scoreelo(1 - s), -scoreelo(s), 1e-9) << s;
}

TEST(EloScore, Ends)
{
    EXPECT_EQ(scoreelo(1), INFINITY);
    EXPECT_EQ(scoreelo(0), -INFINITY);
    EXPECT_TRUE(std::isnan(scoreelo(1.5)));
    EXPECT_TRUE(std::isnan(scoreelo(-0.1)));
    EXPECT_TRUE(std::isnan(scoreelo(NAN)));
    EXPECT_EQ(eloscore(INFINITY), 1);
    EXPECT_EQ(eloscore(-INFINITY), 0);
}

TEST(Pentanomial, Total)
{
    EXPECT_EQ(Pentanomial{}.total(), 0);
    EXPECT_EQ((Pentanomial{{0, 1, 4, 3, 2}}.total()), 10);
    EXPECT_EQ((Pentanomial{{3000000000L, 0, 0, 0, 3000000000L}}.total()), 6000000000L);
}

// Pairs {0,1,4,3,2}, per-game pair scores 0, 1/4, 1/2, 3/4, 1; N = 10.
//   m = (1*0.25 + 4*0.5 + 3*0.75 + 2*1) / 10 = 6.5 / 10 = 0.65
//   deviations -0.4, -0.15, 0.1, 0.35 squared: 0.16, 0.0225, 0.01, 0.1225
//   v = (0.16 + 4*0.0225 + 3*0.01 + 2*0.1225) / 10 = 0.525 / 10 = 0.0525
//   margin = 1.96 * sqrt(0.0525 / 10) = 1.96 * 0.0724568837 = 0.1420154921
//   score interval [0.5079845079, 0.7920154921]
//   Elo = 400 log10(0.65 / 0.35) = 400 log10(13/7) = 107.5381249170
//   low = 400 log10(0.5079845079 / 0.4920154921) = 5.5486760329
//   high = 400 log10(0.7920154921 / 0.2079845079) = 232.2810758783
TEST(EloEstimate, WorkedLopsidedSet)
{
    EloEstimate e = eloestimate(Pentanomial{{0, 1, 4, 3, 2}});
    EXPECT_TRUE(e.valid);
    EXPECT_NEAR(e.score, 0.65, 1e-12);
    EXPECT_NEAR(e.elo, 107.53812491703204, 1e-9);
    EXPECT_NEAR(eloscore(e.low), 0.5079845078873435, 1e-9);
    EXPECT_NEAR(eloscore(e.high), 0.7920154921126565, 1e-9);
    EXPECT_NEAR(e.low, 5.548676032944563, 1e-9);
    EXPECT_NEAR(e.high, 232.28107587827242, 1e-9);
    // Asymmetric in Elo although symmetric in score.
    EXPECT_GT(e.high - e.elo, e.elo - e.low);
}

// Pairs {1,2,3,2,1}, N = 9, m = 1/2.
//   v = (0.25 + 2*0.0625 + 0 + 2*0.0625 + 0.25) / 9 = 0.75 / 9 = 1/12
//   margin = 1.96 * sqrt(1/108) = 0.1886010879
//   high = 400 log10(0.6886010879 / 0.3113989121) = 137.8602454325
TEST(EloEstimate, SymmetricSetCentresOnZero)
{
    EloEstimate e = eloestimate(Pentanomial{{1, 2, 3, 2, 1}});
    EXPECT_TRUE(e.valid);
    EXPECT_NEAR(e.score, 0.5, 1e-12);
    EXPECT_NEAR(e.elo, 0, 1e-9);
    EXPECT_NEAR(e.high, 137.86024543251017, 1e-9);
    EXPECT_NEAR(e.low, -e.high, 1e-9);
}

// The spread comes from the pair scores, not the game results: both sets
// below are 4 wins, 8 draws and 4 losses over 8 pairs, paired differently.
TEST(EloEstimate, IntervalComesFromPairScores)
{
    // {0,4,0,4,0}: each pair is a draw with a win or with a loss.
    //   v = 8 * 0.25^2 / 8 = 1/16, margin = 1.96 * sqrt(1/128) = 0.1732412
    // {2,0,4,0,2}: two pairs of wins, two of losses, four of draws.
    //   v = 4 * 0.5^2 / 8 = 1/8, margin = 1.96 * sqrt(1/64) = 0.245
    EloEstimate narrow = eloestimate(Pentanomial{{0, 4, 0, 4, 0}});
    EloEstimate wide = eloestimate(Pentanomial{{2, 0, 4, 0, 2}});
    ASSERT_TRUE(narrow.valid);
    ASSERT_TRUE(wide.valid);
    EXPECT_NEAR(narrow.score, wide.score, 1e-12);
    EXPECT_NEAR(eloscore(narrow.high) - 0.5, 1.96 * std::sqrt(1.0 / 128), 1e-9);
    EXPECT_NEAR(eloscore(wide.high) - 0.5, 0.245, 1e-9);
    EXPECT_NEAR(eloscore(wide.low), 0.255, 1e-9);
}

TEST(EloEstimate, SwappingPlayersNegatesEloAndMirrorsInterval)
{
    for (const Pentanomial& p : SPREAD) {
        EloEstimate a = eloestimate(p), b = eloestimate(swapped(p));
        SCOPED_TRACE(testing::Message() << p.pairs[0] << p.pairs[1] << p.pairs[2] << p.pairs[3] << p.pairs[4]);
        EXPECT_EQ(a.valid, b.valid);
        EXPECT_NEAR(b.score, 1 - a.score, 1e-12);
        EXPECT_NEAR(b.elo, -a.elo, 1e-9);
        EXPECT_NEAR(b.low, -a.high, 1e-9);
        EXPECT_NEAR(b.high, -a.low, 1e-9);
    }
}

TEST(EloEstimate, MorePairsOfTheSameShape)
{
    for (const Pentanomial& p : SPREAD) {
        EloEstimate a = eloestimate(p), b = eloestimate(scaled(p, 4));
        if (!a.valid)
            continue;
        // Same mean and variance; four times the pairs halves the margin in
        // score, and the narrower interval still holds the estimate.
        EXPECT_NEAR(b.score, a.score, 1e-12);
        EXPECT_NEAR(b.elo, a.elo, 1e-9);
        double ma = eloscore(a.high) - a.score, mb = eloscore(b.high) - b.score;
        if (eloscore(a.high) < 1 - SCORECLAMP && eloscore(a.low) > SCORECLAMP) {
            EXPECT_NEAR(mb, ma / 2, 1e-9);
        }
        EXPECT_LE(a.low, b.low);
        EXPECT_GE(a.high, b.high);
        EXPECT_LT(b.low, b.elo);
        EXPECT_GT(b.high, b.elo);
    }
}

// Pairs {0,0,0,1,9}: m = 9.75 / 10 = 0.975,
//   v = (0.225^2 + 9 * 0.025^2) / 10 = (0.050625 + 0.005625) / 10 = 0.005625
//   margin = 1.96 * sqrt(0.0005625) = 0.0464855, so the top reaches 1.0215:
//   clamped to 1 - 1e-6, Elo 400 log10(999999) = 2399.9998262811.
//   low = 0.9285145 -> 445.4283405675
TEST(EloEstimate, IntervalClampedNearAWhitewash)
{
    EloEstimate e = eloestimate(Pentanomial{{0, 0, 0, 1, 9}});
    EXPECT_TRUE(e.valid);
    EXPECT_TRUE(std::isfinite(e.high));
    EXPECT_NEAR(e.high, 2399.999826281142, 1e-6);
    EXPECT_NEAR(e.low, 445.4283405675431, 1e-9);
    EloEstimate f = eloestimate(swapped(Pentanomial{{0, 0, 0, 1, 9}}));
    EXPECT_NEAR(f.low, -2399.999826281142, 1e-6);
}

TEST(EloEstimate, NoSpread)
{
    struct Case {
        Pentanomial p;
        double score, elo;
    };
    // A single repeated pair score: the Elo of that score (clamped at the
    // ends to 1e-6 from 0 or 1, i.e. +-400 log10(999999)), no interval.
    const Case cases[] = {
        {{{0, 0, 10, 0, 0}}, 0.5, 0},
        {{{0, 0, 1, 0, 0}}, 0.5, 0},
        {{{0, 0, 0, 7, 0}}, 0.75, 400 * std::log10(3.0)},
        {{{0, 3, 0, 0, 0}}, 0.25, -400 * std::log10(3.0)},
        {{{0, 0, 0, 0, 10}}, 1, 2399.999826281142},
        {{{5, 0, 0, 0, 0}}, 0, -2399.999826281142},
    };
    for (const Case& c : cases) {
        EloEstimate e = eloestimate(c.p);
        SCOPED_TRACE(c.score);
        EXPECT_FALSE(e.valid);
        EXPECT_NEAR(e.score, c.score, 1e-12);
        EXPECT_NEAR(e.elo, c.elo, 1e-6);
        EXPECT_EQ(e.low, e.elo);
        EXPECT_EQ(e.high, e.elo);
    }
    EloEstimate none = eloestimate(Pentanomial{});
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.score, 0);
    EXPECT_EQ(none.elo, 0);
    EXPECT_EQ(sprtllr(Pentanomial{}, 0, 5), 0);
}

namespace {

// The SPRT's reference: the largest log-likelihood sum c_k log q_k over the
// pair distributions q with mean per-game score s, found by brute force
// rather than through the Lagrange multiplier. Three of the q_k are free and
// the other two follow from the mean and the sum (the two largest, chosen
// afresh each sweep, so that no tiny one pins the search to a boundary); the
// likelihood is concave, so cyclic ternary searches along each free
// coordinate climb to its maximum.
double bestloglikelihood(const std::array<double, 5>& c, double s)
{
    using Q = std::array<double, 5>;
    auto loglikelihood = [&](const Q& q) {
        double sum = 0;
        for (int k = 0; k < 5; k++)
            sum += c[k] * std::log(q[k]);
        return sum;
    };
    // Start inside: q_k proportional to exp(t k/4), t chosen for the mean.
    Q q{};
    double tlow = -60, thigh = 60;
    for (int i = 0; i < 200; i++) {
        double t = (tlow + thigh) / 2, sum = 0, mean = 0;
        for (int k = 0; k < 5; k++) {
            q[k] = std::exp(t * k / 4);
            sum += q[k];
            mean += q[k] * k / 4;
        }
        (mean / sum < s ? tlow : thigh) = t;
        for (double& v : q)
            v /= sum;
    }
    for (int sweep = 0; sweep < 200; sweep++) {
        std::array<int, 5> order{0, 1, 2, 3, 4};
        std::sort(order.begin(), order.end(), [&](int x, int y) { return q[x] > q[y]; });
        int i = order[0], j = order[1];
        for (int f = 2; f < 5; f++) {
            int k = order[f];
            // q with q_k = v, the two largest solved from the constraints.
            auto at = [&](double v) {
                Q r = q;
                r[k] = v;
                double rest = 0, mean = 0;
                for (int m = 0; m < 5; m++)
                    if (m != i && m != j) {
                        rest += r[m];
                        mean += r[m] * m / 4;
                    }
                r[j] = ((s - mean) - i / 4.0 * (1 - rest)) / (j / 4.0 - i / 4.0);
                r[i] = 1 - rest - r[j];
                return r;
            };
            auto feasible = [&](double v) {
                for (double x : at(v))
                    if (!(x > 0))
                        return false;
                return true;
            };
            double lo = 0, hi = q[k];
            for (int n = 0; n < 60; n++)
                (feasible((lo + hi) / 2) ? hi : lo) = (lo + hi) / 2;
            double a = hi;
            lo = q[k], hi = 1;
            for (int n = 0; n < 60; n++)
                (feasible((lo + hi) / 2) ? lo : hi) = (lo + hi) / 2;
            double b = lo;
            for (int n = 0; n < 100; n++) {
                double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
                if (loglikelihood(at(m1)) < loglikelihood(at(m2)))
                    a = m1;
                else
                    b = m2;
            }
            q = at((a + b) / 2);
        }
    }
    return loglikelihood(q);
}

double referencellr(const Pentanomial& p, double elo0, double elo1)
{
    std::array<double, 5> c;
    for (int k = 0; k < 5; k++)
        c[k] = p.pairs[k] > 0 ? static_cast<double>(p.pairs[k]) : SPRTUNSEEN;
    return bestloglikelihood(c, eloscore(elo1)) - bestloglikelihood(c, eloscore(elo0));
}

}  // namespace

// Worked sets (the values from a separate computation of the same ratio,
// bisecting on the Lagrange multiplier, and from the brute force below):
// - {0,0,2,0,5} with elo0 0, elo1 50: seven pairs, five won 2-0, two drawn
//   1-1 (m = 6/7). The normal approximation, N (s1 - s0) (2m - s0 - s1) / 2v
//   with v = 10 / 196, says 3.1514 and would accept H1 already; the exact
//   ratio is 0.9351.
// - 40 pairs all won 2-0: no spread at all, yet overwhelming evidence for
//   A; the unseen kinds counted as 1e-3 pairs each give 5.3439, past the
//   bound log 19 = 2.944 of alpha = beta = 0.05.
// - {0,1,4,3,2} with elo0 0, elo1 5: 0.14274.
TEST(SprtLlr, WorkedSets)
{
    struct Case {
        Pentanomial p;
        double elo0, elo1, llr;
    } cases[] = {
        {{{0, 0, 2, 0, 5}}, 0, 50, 0.93511243015454},
        {{{0, 0, 0, 0, 40}}, 0, 50, 5.34392035859082},
        {{{0, 1, 4, 3, 2}}, 0, 5, 0.14273768512019},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.pairs[0] << c.p.pairs[1] << c.p.pairs[2] << c.p.pairs[3]
                                        << c.p.pairs[4]);
        EXPECT_NEAR(sprtllr(c.p, c.elo0, c.elo1), c.llr, 1e-9);
        EXPECT_NEAR(referencellr(c.p, c.elo0, c.elo1), c.llr, 1e-7);
    }
    EXPECT_EQ(sprtstate(sprtllr(Pentanomial{{0, 0, 0, 0, 40}}, 0, 50), sprtbounds(0.05, 0.05)), SprtState::AcceptH1);
    EXPECT_EQ(sprtstate(sprtllr(Pentanomial{{40, 0, 0, 0, 0}}, 0, 50), sprtbounds(0.05, 0.05)), SprtState::AcceptH0);
    EXPECT_EQ(sprtstate(sprtllr(Pentanomial{{0, 0, 2, 0, 5}}, 0, 50), sprtbounds(0.05, 0.05)), SprtState::Continue);
    EXPECT_EQ(sprtllr(Pentanomial{}, 0, 5), 0);
}

TEST(SprtLlr, MatchesABruteForceMaximum)
{
    const double hypotheses[][2] = {{0, 5}, {-3, 3}, {10, 0}, {0, 50}, {-20, -5}, {100, 300}};
    for (const Pentanomial& p : SPREAD) {
        for (const auto& h : hypotheses) {
            SCOPED_TRACE(testing::Message() << p.pairs[0] << p.pairs[1] << p.pairs[2] << p.pairs[3] << p.pairs[4] << " "
                                            << h[0] << " " << h[1]);
            double expected = referencellr(p, h[0], h[1]);
            EXPECT_NEAR(sprtllr(p, h[0], h[1]), expected, 1e-7 * (1 + std::fabs(expected)));
        }
    }
}

// With many pairs and hypotheses close to the observed score, the exact
// ratio comes close to its normal approximation, the quadratic expansion
// N ((m - s0)^2 - (m - s1)^2) / 2v (m and v from raw moments here).
TEST(SprtLlr, NearTheNormalApproximationForSmallDifferences)
{
    Pentanomial p = scaled(Pentanomial{{2, 7, 30, 11, 4}}, 100);  // m = 29/54, about 26 Elo
    double n = 0, s = 0, s2 = 0;
    for (int k = 0; k < 5; k++) {
        n += p.pairs[k];
        s += p.pairs[k] * (k / 4.0);
        s2 += p.pairs[k] * (k / 4.0) * (k / 4.0);
    }
    double m = s / n, v = s2 / n - m * m;
    for (const auto& h : {std::array<double, 2>{20, 30}, {25, 30}, {22, 28}}) {
        double s0 = eloscore(h[0]), s1 = eloscore(h[1]);
        double normal = n * ((m - s0) * (m - s0) - (m - s1) * (m - s1)) / (2 * v);
        EXPECT_NEAR(sprtllr(p, h[0], h[1]), normal, 0.01 * std::fabs(normal)) << h[0] << " " << h[1];
    }
}

TEST(SprtLlr, Symmetries)
{
    const double hypotheses[][2] = {{0, 5}, {-3, 3}, {2, 7}, {0, 100}};
    for (const Pentanomial& p : SPREAD) {
        bool everykind = true;
        for (long c : p.pairs)
            everykind = everykind && c > 0;
        for (const auto& h : hypotheses) {
            double llr = sprtllr(p, h[0], h[1]);
            // Exchanging the hypotheses turns evidence for one into
            // evidence against it.
            EXPECT_NEAR(sprtllr(p, h[1], h[0]), -llr, 1e-12);
            // B's view of the match with the hypotheses about B.
            EXPECT_NEAR(sprtllr(swapped(p), -h[0], -h[1]), llr, 1e-9);
            // Evidence adds up over repeats of the same pairs (exactly so
            // when no kind is missing, as the unseen ones do not grow).
            if (everykind) {
                EXPECT_NEAR(sprtllr(scaled(p, 3), h[0], h[1]), 3 * llr, 1e-9 * (1 + std::fabs(llr)));
            }
        }
        EXPECT_EQ(sprtllr(p, 4, 4), 0);
    }
}

// A single repeated pair score is evidence too: all pairs drawn speak for
// no difference, all won for A, all lost against it.
TEST(SprtLlr, PairsAllAlike)
{
    EXPECT_LT(sprtllr(Pentanomial{{0, 0, 10, 0, 0}}, 0, 5), 0);
    EXPECT_GT(sprtllr(Pentanomial{{0, 0, 10, 0, 0}}, -5, 0), 0);
    EXPECT_GT(sprtllr(Pentanomial{{0, 0, 0, 0, 10}}, 0, 5), 0);
    EXPECT_LT(sprtllr(Pentanomial{{10, 0, 0, 0, 0}}, 0, 5), 0);
    EXPECT_GT(sprtllr(Pentanomial{{0, 0, 0, 0, 20}}, 0, 5), sprtllr(Pentanomial{{0, 0, 0, 0, 10}}, 0, 5));
}

// Same mean, different spread: {0,0,2,0,2} has pair scores 1/2,1/2,1,1,
// {1,0,0,0,3} has 0,1,1,1; the tighter pairs are the stronger evidence.
TEST(SprtLlr, TighterPairsGiveStrongerEvidence)
{
    double tight = sprtllr(Pentanomial{{0, 0, 2, 0, 2}}, 0, 5);
    double loose = sprtllr(Pentanomial{{1, 0, 0, 0, 3}}, 0, 5);
    EXPECT_GT(loose, 0);
    EXPECT_GT(tight, 1.5 * loose);
}

TEST(Sprt, Bounds)
{
    struct Case {
        double alpha, beta, lower, upper;
    };
    // log(0.05/0.95) = -log 19 = -2.9444389792, log(0.95/0.05) = log 19;
    // log(0.10/0.95) = -2.2512917986, log(0.90/0.05) = log 18 = 2.8903717579;
    // log(0.5/0.75) = log(2/3), log(0.5/0.25) = log 2.
    const Case cases[] = {
        {0.05, 0.05, -std::log(19.0), std::log(19.0)},
        {0.05, 0.10, -2.251291798606495, std::log(18.0)},
        {0.25, 0.5, std::log(2.0 / 3), std::log(2.0)},
    };
    for (const Case& c : cases) {
        SprtBounds b = sprtbounds(c.alpha, c.beta);
        EXPECT_NEAR(b.lower, c.lower, 1e-12) << c.alpha << " " << c.beta;
        EXPECT_NEAR(b.upper, c.upper, 1e-12) << c.alpha << " " << c.beta;
        // Swapping the error rates swaps and negates the bounds.
        SprtBounds r = sprtbounds(c.beta, c.alpha);
        EXPECT_NEAR(r.lower, -b.upper, 1e-12);
        EXPECT_NEAR(r.upper, -b.lower, 1e-12);
    }
}

TEST(Sprt, State)
{
    const SprtBounds b = sprtbounds(0.05, 0.05);  // +-2.944
    struct Case {
        double llr;
        SprtState state;
    };
    const Case cases[] = {
        {0, SprtState::Continue},       {2.9, SprtState::Continue},      {-2.9, SprtState::Continue},
        {b.upper, SprtState::AcceptH1}, {b.lower, SprtState::AcceptH0},  {3, SprtState::AcceptH1},
        {-3, SprtState::AcceptH0},      {INFINITY, SprtState::AcceptH1}, {-INFINITY, SprtState::AcceptH0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sprtstate(c.llr, b), c.state) << c.llr;
}

// A match that keeps producing the same lopsided pairs must eventually be
// decided for the better engine, and one with the mirror image against it.
TEST(Sprt, RepeatedEvidenceDecides)
{
    const SprtBounds b = sprtbounds(0.05, 0.05);
    const Pentanomial block{{0, 1, 4, 3, 2}};
    // 0.14287 per block of 10 pairs: 20 blocks give 2.857, 21 give 3.000.
    EXPECT_EQ(sprtstate(sprtllr(scaled(block, 20), 0, 5), b), SprtState::Continue);
    EXPECT_EQ(sprtstate(sprtllr(scaled(block, 21), 0, 5), b), SprtState::AcceptH1);
    // Mirrored: -2.899 after 20 blocks, -3.044 after 21.
    EXPECT_EQ(sprtstate(sprtllr(scaled(swapped(block), 20), 0, 5), b), SprtState::Continue);
    EXPECT_EQ(sprtstate(sprtllr(scaled(swapped(block), 21), 0, 5), b), SprtState::AcceptH0);
}
