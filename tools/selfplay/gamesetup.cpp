#include "selfplay/gamesetup.h"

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

GameSetup gamesetup(const std::vector<Opening>& openings, uint64_t seed, long number, int randomplies)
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
        // The remainder's bias is below 2^-58 for at most 64 moves.
        const Move& m = list[splitmix(&state) % static_cast<uint64_t>(n)];
        s.moves.push_back(m);
        domove(p, m);
        colour ^= 3;
    }
    return s;
}
