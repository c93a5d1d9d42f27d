// What a match reports: the tally of its games, the live status line and
// the table at the end.
#include <cmath>
#include <cstdio>

#include "match/gamepdn.h"
#include "match/matchrunner.h"

namespace {

// Takes up to three numbers, and printf ignores those f does not use. f may hold only conversions
// for double, and text past 127 characters is cut off.
std::string format(const char* f, double a, double b = 0, double c = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, f, a, b, c);
    return text;
}

std::string elotext(const Pentanomial& p)
{
    EloEstimate e = eloestimate(p);
    if (!e.valid)
        return "Elo -";
    return format("Elo %.1f [%.1f, %.1f]", e.elo, e.low, e.high);
}

std::string duration(double seconds)
{
    // Rounding comes before the split, so 119.6 shows as 2m00s and never as 1m60s. From an hour on
    // the seconds are dropped: 3725 shows as 1h02m.
    long s = std::lround(seconds);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ldh%02ldm", s / 3600, s / 60 % 60);
    else
        std::snprintf(text, sizeof text, "%ldm%02lds", s / 60, s % 60);
    return text;
}

}  // namespace

// A winner of 0 is also what an unplayed game holds, so callers check played first or they would
// count it as a draw.
double apoints(const MatchGame& g)
{
    if (g.verdict.winner == 0)
        return 0.5;
    int acolour = g.ablack ? BLACK : WHITE;
    return g.verdict.winner == acolour ? 1.0 : 0.0;
}

// Counts everything afresh from the games, so it can be run again after each one without counting
// any twice. The games must stand in match order, since the place in the list decides which two
// form a pair.
void tally(MatchResult* r)
{
    r->counts = {};
    r->pairs = {};
    r->faults = {};
    r->time = {};
    r->timedgames = 0;
    for (size_t i = 0; i < r->games.size(); i++) {
        const MatchGame& g = r->games[i];
        if (!g.played)
            continue;
        r->timedgames++;
        for (size_t e = 0; e < 2; e++)
            r->time[e] += g.time[e];
        // Comparing doubles exactly is sound here, as apoints returns only 0, 0.5 or 1.
        double a = apoints(g);
        (a == 1 ? r->counts.wins : a == 0 ? r->counts.losses : r->counts.draws)++;
        // A game with faulty set must have an ending from Crash on, or the index would fall
        // outside the table.
        if (g.faulty >= 0)
            r->faults[static_cast<size_t>(g.verdict.ending) - static_cast<size_t>(Ending::Crash)]
                     [static_cast<size_t>(g.faulty)]++;
        // A pair counts once both its games are in.
        if (i % 2 == 1 && r->games[i - 1].played)
            r->pairs.pairs[static_cast<size_t>(std::lround(2 * (a + apoints(r->games[i - 1]))))]++;
    }
}

std::string statusline(const MatchResult& r, const MatchOptions& o, int total, double elapsed)
{
    long done = r.counts.wins + r.counts.draws + r.counts.losses;
    std::string line = "games " + std::to_string(done) + "/" + std::to_string(total);
    if (done > 0) {
        double score = (r.counts.wins + 0.5 * r.counts.draws) / static_cast<double>(done);
        line += format("  score %.1f%%", 100 * score);
    }
    line += "  +" + std::to_string(r.counts.wins) + " =" + std::to_string(r.counts.draws) + " -" +
            std::to_string(r.counts.losses) + "  " + elotext(r.pairs);
    if (o.sprt) {
        SprtBounds b = sprtbounds(o.alpha, o.beta);
        line += format("  LLR %.2f (%.2f, %.2f)", sprtllr(r.pairs, o.elo0, o.elo1), b.lower, b.upper);
    }
    // Assumes the games left take as long as the average so far: 10 of 40 done in 60 seconds
    // leaves 180, shown as 3m00s.
    if (done > 0 && done < total)
        line += "  left " + duration(elapsed / static_cast<double>(done) * static_cast<double>(total - done));
    return line;
}

std::string resulttable(const MatchResult& r, const MatchOptions& o)
{
    long games = r.counts.wins + r.counts.draws + r.counts.losses;
    return r.names[0] + " against " + r.names[1] + ": " + std::to_string(games) + " games in " + duration(r.seconds) +
           (r.sprtstopped ? " (stopped by the SPRT)" : "") + "\n" + resultcounts(r, o);
}

std::string resultcounts(const MatchResult& r, const MatchOptions& o)
{
    long games = r.counts.wins + r.counts.draws + r.counts.losses;
    std::string t;
    t += "  wins " + std::to_string(r.counts.wins) + ", draws " + std::to_string(r.counts.draws) + ", losses " +
         std::to_string(r.counts.losses);
    // Without games there is no score, and the division would be by zero.
    if (games > 0)
        t += format(", score %.1f%%", 100 * (r.counts.wins + 0.5 * r.counts.draws) / static_cast<double>(games));
    t += "\n";
    t += "  pairs by points 0, 0.5, 1, 1.5, 2: ";
    for (size_t k = 0; k < 5; k++)
        t += (k ? ", " : "") + std::to_string(r.pairs.pairs[k]);
    t += "\n";
    // The line needs two calls because format takes three numbers at most. The second part gives
    // the distances from the estimate to the two ends, which need not be equal.
    EloEstimate e = eloestimate(r.pairs);
    if (e.valid)
        t += format("  Elo %+.1f, 95%% interval [%.1f, %.1f]", e.elo, e.low, e.high) +
             format(" (+%.1f / -%.1f)\n", e.high - e.elo, e.elo - e.low);
    else
        t += "  Elo: not enough spread in the pairs yet\n";
    if (o.sprt) {
        SprtBounds b = sprtbounds(o.alpha, o.beta);
        double llr = sprtllr(r.pairs, o.elo0, o.elo1);
        // The state is worked out from the pairs as they stand now, apart from sprtstopped, which
        // resulttable reports.
        SprtState s = sprtstate(llr, b);
        t += format("  SPRT elo0 %.1f elo1 %.1f: LLR %.3f", o.elo0, o.elo1, llr) +
             format(", bounds (%.3f, %.3f): ", b.lower, b.upper) +
             (s == SprtState::AcceptH1   ? "H1 accepted"
              : s == SprtState::AcceptH0 ? "H0 accepted"
                                         : "undecided") +
             "\n";
    }
    // The names must keep the order of Ending from Crash on, which is the order of the first index
    // of faults.
    const char* kinds[FAULTKINDS] = {"crashes", "stalls", "illegal moves", "losses on time", "bad replies"};
    for (size_t e2 = 0; e2 < 2; e2++) {
        t += "  faults of " + r.names[e2] + ":";
        for (size_t k = 0; k < FAULTKINDS; k++)
            t += std::string(k ? "," : "") + " " + kinds[k] + " " + std::to_string(r.faults[k][e2]);
        t += "\n";
    }
    if (games > 0 && r.timedgames == 0)
        t += "  time: not recorded in these games\n";
    // Skipped altogether when no game has a known time. Otherwise the average is over the timed
    // games' moves only: 1250 hundredths over 50 moves gives 0.250 s a move, and an engine with no
    // moves shows a dash.
    for (size_t e2 = 0; e2 < 2 && r.timedgames > 0; e2++) {
        const EngineTime& used = r.time[e2];
        t += "  time of " + r.names[e2] + ": " + std::to_string(used.moves) + " moves searched, " +
             (used.moves > 0 ? format("%.3f", static_cast<double>(used.centiseconds) / 100 / used.moves) : "-") +
             " s a move, " + timetag(used.centiseconds) + " s in all";
        // Parts with and without times can be added together, so the line says how many games its
        // figures cover.
        if (r.timedgames < games)
            t += " (in " + std::to_string(r.timedgames) + " of the " + std::to_string(games) + " games)";
        t += "\n";
    }
    return t;
}
