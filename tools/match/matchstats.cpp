#include "match/matchstats.h"

#include <algorithm>
#include <cmath>

namespace {

// The mean per-game score of the pairs and the variance of a pair's per-game
// score about it. Two passes rather than E[x^2] - m^2, which cancels badly
// when the pairs barely spread.
struct Moments {
    double n = 0, mean = 0, variance = 0;
    bool spread = false;  // at least two different pair scores occurred
};

Moments moments(const Pentanomial& p)
{
    Moments r;
    int scores = 0;
    double sum = 0;
    for (int k = 0; k < 5; k++) {
        double c = static_cast<double>(p.pairs[k]);
        r.n += c;
        sum += c * k;
        scores += p.pairs[k] > 0;
    }
    if (r.n == 0)
        return r;
    r.mean = sum / (4 * r.n);
    double squares = 0;
    for (int k = 0; k < 5; k++) {
        double d = k / 4.0 - r.mean;
        squares += static_cast<double>(p.pairs[k]) * d * d;
    }
    r.variance = squares / r.n;
    // Judged from the counts, not from variance > 0, so rounding cannot turn
    // a single repeated score into a tiny spurious spread.
    r.spread = scores > 1 && r.variance > 0;
    return r;
}

double clampedelo(double score)
{
    return scoreelo(std::clamp(score, SCORECLAMP, 1 - SCORECLAMP));
}

}  // namespace

long Pentanomial::total() const
{
    long n = 0;
    for (long c : pairs)
        n += c;
    return n;
}

double eloscore(double elo)
{
    return 1 / (1 + std::pow(10.0, -elo / 400));
}

double scoreelo(double score)
{
    if (!(score >= 0 && score <= 1))
        return std::nan("");
    if (score == 0)
        return -INFINITY;
    if (score == 1)
        return INFINITY;
    return -400 * std::log10(1 / score - 1);
}

EloEstimate eloestimate(const Pentanomial& p)
{
    EloEstimate e;
    Moments m = moments(p);
    if (m.n == 0)
        return e;
    e.score = m.mean;
    e.elo = clampedelo(m.mean);
    if (!m.spread) {
        e.low = e.high = e.elo;
        return e;
    }
    double margin = INTERVALZ * std::sqrt(m.variance / m.n);
    e.low = clampedelo(m.mean - margin);
    e.high = clampedelo(m.mean + margin);
    e.valid = true;
    return e;
}

namespace {

// The pair distribution of largest likelihood for the observed frequencies
// f among those whose mean per-game score is s: q_k = f_k / (1 + l (a_k - s))
// with a_k = k/4, where the Lagrange multiplier l makes the q_k sum to 1.
// g(l) = sum f_k (a_k - s) / (1 + l (a_k - s)) is zero there; it falls
// strictly from +infinity to -infinity across the l that keep every
// denominator positive, so bisection finds the one root.
std::array<double, 5> likeliest(const std::array<double, 5>& f, double s)
{
    double low = -1 / (1 - s), high = 1 / s;  // a_k runs from 0 to 1
    auto g = [&](double l) {
        double sum = 0;
        for (int k = 0; k < 5; k++)
            sum += f[k] * (k / 4.0 - s) / (1 + l * (k / 4.0 - s));
        return sum;
    };
    for (int i = 0; i < 200 && high - low > 1e-15 * (1 + std::fabs(low)); i++) {
        double mid = low + (high - low) / 2;
        if (mid <= low || mid >= high)
            break;
        (g(mid) > 0 ? low : high) = mid;
    }
    double l = low + (high - low) / 2;
    std::array<double, 5> q;
    for (int k = 0; k < 5; k++)
        q[k] = f[k] / (1 + l * (k / 4.0 - s));
    return q;
}

}  // namespace

double sprtllr(const Pentanomial& p, double elo0, double elo1)
{
    long n = p.total();
    if (n == 0)
        return 0;
    std::array<double, 5> counts, f;
    double total = 0;
    for (int k = 0; k < 5; k++) {
        counts[k] = p.pairs[k] > 0 ? static_cast<double>(p.pairs[k]) : SPRTUNSEEN;
        total += counts[k];
    }
    for (int k = 0; k < 5; k++)
        f[k] = counts[k] / total;
    std::array<double, 5> q0 = likeliest(f, eloscore(elo0)), q1 = likeliest(f, eloscore(elo1));
    double llr = 0;
    for (int k = 0; k < 5; k++)
        llr += counts[k] * std::log(q1[k] / q0[k]);
    return llr;
}

SprtBounds sprtbounds(double alpha, double beta)
{
    return {std::log(beta / (1 - alpha)), std::log((1 - beta) / alpha)};
}

SprtState sprtstate(double llr, SprtBounds b)
{
    if (llr >= b.upper)
        return SprtState::AcceptH1;
    if (llr <= b.lower)
        return SprtState::AcceptH0;
    return SprtState::Continue;
}
