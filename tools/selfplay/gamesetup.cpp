#include "selfplay/gamesetup.h"

#include <algorithm>

#include "board/legalmoves.h"

namespace {

// SplitMix64: small, fast and with every bit of its state mixed into each
// output; the same numbers on every platform, unlike the standard library's
// distributions.
uint64_t splitmix(uint64_t* state)
{
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

uint64_t gamerandom(uint64_t seed, long number)
{
    uint64_t state = seed;
    uint64_t a = splitmix(&state);
    state = a ^ static_cast<uint64_t>(number);
    return splitmix(&state);
}

int drawindex(uint64_t* state, int count)
{
    // The remainder's bias is below 2^-58 for at most 64 moves.
    return static_cast<int>(splitmix(state) % static_cast<uint64_t>(count));
}

GameSetup gamesetup(const std::vector<Opening>& openings, uint64_t seed, long number, int randomplies,
                    const Variation& variation)
{
    GameSetup s;
    s.opening = static_cast<int>((number - 1) % static_cast<long>(openings.size()));
    uint64_t state = gamerandom(seed, number);
    Position p = openings[static_cast<size_t>(s.opening)].position;
    int colour = openings[static_cast<size_t>(s.opening)].colour;
    for (int i = 0; i < randomplies; i++) {
        Move list[MAXMOVES];
        int n = legalmoves(p, colour, list);
        if (n == 0)
            break;
        const Move& m = list[drawindex(&state, n)];
        s.moves.push_back(m);
        domove(p, m);
        colour ^= 3;
    }
    // A stream of its own, so that the random plies stay what they were
    // without variation. The varied plies are a uniform choice of
    // variation.plies of the window's plies (a partial shuffle).
    s.picks = gamerandom(seed ^ 0x5641524945445053ull, number);
    std::vector<int> window(static_cast<size_t>(std::max(variation.within, 0)));
    for (size_t i = 0; i < window.size(); i++)
        window[i] = static_cast<int>(s.moves.size() + i);
    int count = std::min(variation.plies, static_cast<int>(window.size()));
    for (int i = 0; i < count; i++)
        std::swap(window[static_cast<size_t>(i)],
                  window[static_cast<size_t>(i + drawindex(&s.picks, static_cast<int>(window.size()) - i))]);
    s.varied.assign(window.begin(), window.begin() + count);
    s.margin = variation.margin;
    std::sort(s.varied.begin(), s.varied.end());
    return s;
}
