// A position and its colour-mirrored twin with the other side to move are
// the same position seen from the other chair: every Black-view term must
// change sign, every count and flag change sides, and the scores agree.
// Every rule of the pass is an exact mirror of its twin; none is exempt.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "board/bitcount.h"
#include "board/piececounts.h"
#include "board/squares.h"
#include "eval/evaluation.h"
#include "evalcase.h"
#include "search/statistics.h"
#include "support/positions.h"
#include "termcases.h"

namespace {

// The hand-made positions of the term tables, each with a few random
// pieces added on empty squares: the rarer rules then fire often enough to
// be compared too.
std::vector<Sample> plantedsamples()
{
    std::vector<Position> seeds;
    for (const auto* table : {&mencases(), &kingcases(), &closingcases()})
        for (const TermCase& c : *table)
            seeds.push_back(c.position);
    for (const RunawayCase& c : runawaycases())
        seeds.push_back(c.position);

    std::mt19937 rng(2024);
    std::vector<Sample> out;
    for (const Position& seed : seeds) {
        for (int variant = 0; variant < 60; variant++) {
            Position p = seed;
            int extra = static_cast<int>(rng() % 7);
            for (int placed = 0; placed < extra; placed++) {
                int s = 1 + static_cast<int>(rng() % 32);
                uint32_t bit = squaremask(s);
                if ((p.bm | p.bk | p.wm | p.wk) & bit)
                    continue;
                switch (rng() % 4) {
                case 0:
                    if (s <= 28 && countbits(p.bm | p.bk) < 12)
                        p.bm |= bit;
                    break;
                case 1:
                    if (countbits(p.bm | p.bk) < 12)
                        p.bk |= bit;
                    break;
                case 2:
                    if (s >= 5 && countbits(p.wm | p.wk) < 12)
                        p.wm |= bit;
                    break;
                default:
                    if (countbits(p.wm | p.wk) < 12)
                        p.wk |= bit;
                    break;
                }
            }
            for (int colour : {BLACK, WHITE})
                out.push_back({p, colour});
        }
    }
    return out;
}

std::vector<Sample> samples()
{
    std::vector<Sample> all = plantedsamples();
    std::vector<Sample> games = randomgames(31, 300, 150);
    all.insert(all.end(), games.begin(), games.end());
    // Up to 3, 6, 9 and 12 pieces a side: the counters never pass 12.
    for (int most : {3, 6, 9, 12}) {
        std::vector<Sample> sparse = randomsparse(static_cast<uint32_t>(most), 6000, most);
        all.insert(all.end(), sparse.begin(), sparse.end());
    }
    return all;
}

TEST(Symmetry, MirroredTwinMirrorsEveryTermAndQuantity)
{
    int compared = 0, withkings = 0;
    int fired[TERMCOUNT] = {};
    for (const Sample& s : samples()) {
        Position twin = mirrored(s.position);
        Evaluated a = evaluate(s.position, s.colour);
        Evaluated b = evaluate(twin, s.colour ^ 3);
        ASSERT_EQ(a.value, b.value) << compared;
        for (int t = 0; t < TERMCOUNT; t++) {
            ASSERT_EQ(a.terms.value[t], -b.terms.value[t]) << termname(t) << " at sample " << compared;
            fired[t] += a.terms.value[t] != 0;
        }
        ASSERT_EQ(a.state.tempo, -b.state.tempo);
        ASSERT_EQ(a.state.runawayscore, -b.state.runawayscore);
        ASSERT_EQ(a.state.blackrunaways, b.state.whiterunaways);
        ASSERT_EQ(a.state.whiterunaways, b.state.blackrunaways);
        ASSERT_EQ(a.state.blackbreakthrough, b.state.whitebreakthrough);
        ASSERT_EQ(a.state.whitebreakthrough, b.state.blackbreakthrough);
        ASSERT_EQ(a.state.blackfreekings, b.state.whitefreekings);
        ASSERT_EQ(a.state.whitefreekings, b.state.blackfreekings);
        ASSERT_EQ(a.state.error, b.state.error);
        ASSERT_EQ(a.state.halve, b.state.halve);
        compared++;
        withkings += (s.position.bk | s.position.wk) != 0;
    }
    EXPECT_GT(compared, 40000);
    EXPECT_GT(withkings, 20000);
    // Every term took part in the comparison, not only the common ones.
    for (int t = 0; t < TERMCOUNT; t++)
        EXPECT_GT(fired[t], 20) << termname(t);
}

TEST(Symmetry, MirroredTwinGetsTheSameEvaluationInEveryWindow)
{
    const int windows[][2] = {{-2000, 2000}, {0, 10}, {-300, -250}, {400, 401}};
    for (const Sample& s : samples()) {
        Position twin = mirrored(s.position);
        for (const auto& w : windows) {
            int errora = 0, errorb = 0;
            ply = 3;
            setpiececounts(s.position);
            int a = evaluation(s.position, s.colour, w[0], w[1], &errora);
            setpiececounts(twin);
            int b = evaluation(twin, s.colour ^ 3, w[0], w[1], &errorb);
            ASSERT_EQ(a, b);
            ASSERT_EQ(errora, errorb);
            int halvea = 0, halveb = 0;
            errora = errorb = 0;
            setpiececounts(s.position);
            a = positionalevaluation(s.position, s.colour, &errora, &halvea);
            setpiececounts(twin);
            b = positionalevaluation(twin, s.colour ^ 3, &errorb, &halveb);
            ASSERT_EQ(a, b);
            ASSERT_EQ(errora, errorb);
            ASSERT_EQ(halvea, halveb);
        }
    }
    ply = 0;
}

// The recorded terms are the whole score: nothing is added off the record,
// and the recording entry gives what the evaluation's own entry gives.
TEST(Symmetry, TermsAddUpToThePositionalScore)
{
    for (const Sample& s : samples()) {
        Evaluated e = evaluate(s.position, s.colour);
        int sum = 0;
        for (int t = 0; t < TERMCOUNT; t++)
            sum += e.terms.value[t];
        ASSERT_EQ(s.colour == BLACK ? sum : -sum, e.value);
        int error = 0, halve = 0;
        ASSERT_EQ(positionalevaluation(s.position, s.colour, &error, &halve), e.value);
        ASSERT_EQ(error, e.state.error);
        ASSERT_EQ(halve, e.state.halve);
    }
}

}  // namespace
