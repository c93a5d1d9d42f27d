// Statistics of an engine match: the Elo of engine A over engine B with its
// interval, and the sequential probability ratio test that decides when a
// match has said enough. Each opening is played twice with the colours
// reversed, and the two games form a pair; pairs are counted rather than
// games because the games of a pair are correlated through their opening.
#pragma once

#include <array>

// Counts of game pairs by the points engine A took from the pair: index k
// holds the pairs scoring k/2 points (0, 0.5, 1, 1.5, 2). Counts are never
// negative.
struct Pentanomial {
    std::array<long, 5> pairs{};
    long total() const;
};

struct GameCounts {
    long wins = 0, draws = 0, losses = 0;  // A's results
};

// The half-width of the interval in standard errors (95%, two-sided).
constexpr double INTERVALZ = 1.96;

// Scores are kept this far inside (0, 1) before turning them into Elo, so an
// interval that reaches a whitewash ends near +-2400 rather than at infinity.
constexpr double SCORECLAMP = 1e-6;

// The expected score of the stronger side for an Elo difference, and back.
// eloscore(elo) = 1 / (1 + 10^(-elo/400)).
double eloscore(double elo);
// The exact inverse, unclamped: +infinity at 1, -infinity at 0, NaN outside
// [0, 1]. Callers that need a finite Elo clamp first.
double scoreelo(double score);

struct EloEstimate {
    // False without pairs (then every field stays 0), or when every pair has
    // the same score: there is no spread to size an interval by. In that case
    // score and elo are still filled (elo from the clamped score) and low and
    // high both equal elo.
    bool valid = false;
    double score = 0;          // mean score per game, 0..1
    double elo = 0;            // Elo of A over B
    double low = 0, high = 0;  // 95% interval, from the pentanomial variance of the pair scores
};

// With N pairs, mean per-game score m and variance v of a pair's per-game
// score (over the N pairs, divided by N), the interval is
// m +- INTERVALZ * sqrt(v / N), each end clamped to
// [SCORECLAMP, 1 - SCORECLAMP] and mapped through scoreelo; it is therefore
// asymmetric in Elo unless m is 1/2.
EloEstimate eloestimate(const Pentanomial& p);

// A pair kind not yet seen counts as this many pairs in the SPRT, so that a
// match whose pairs all scored alike still has a spread to weigh.
constexpr double SPRTUNSEEN = 1e-3;

// The log-likelihood ratio of elo1 against elo0 (logistic Elo) from the
// pentanomial pair counts: for each hypothesis, the distribution of the five
// pair scores that makes the counts likeliest among those whose mean
// per-game score is eloscore(elo), and the log of the ratio of the counts'
// likelihoods under the two. Kinds with no pairs count SPRTUNSEEN. 0
// without pairs.
double sprtllr(const Pentanomial& p, double elo0, double elo1);

struct SprtBounds {
    double lower, upper;
};

// log(beta / (1 - alpha)) and log((1 - beta) / alpha), for the error rates
// alpha (accepting H1 when H0 holds) and beta (the reverse). Needs
// 0 < alpha, 0 < beta and alpha + beta < 1.
SprtBounds sprtbounds(double alpha, double beta);

enum class SprtState { Continue, AcceptH0, AcceptH1 };

// Reaching a bound counts as crossing it.
SprtState sprtstate(double llr, SprtBounds b);
