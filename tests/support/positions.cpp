/*
 * Builds sample positions for tests, leaning on the reference generator for both square geometry
 * and legal moves. Each random source seeds its own generator, so the same arguments give the same
 * samples in the same order. Game samples are recorded before the move is chosen, and mirroring
 * turns the board end for end so that forward stays forward for the swapped colours.
 */
#include "positions.h"

#include "reference.h"

Position startposition()
{
    Position p{0, 0, 0, 0};
    for (int s = 1; s <= 12; s++)
        p.bm |= reference::bitof(s);
    for (int s = 21; s <= 32; s++)
        p.wm |= reference::bitof(s);
    return p;
}

std::vector<Sample> randomgames(uint32_t seed, int games, int plies)
{
    std::mt19937 rng(seed);
    std::vector<Sample> out;
    for (int g = 0; g < games; g++) {
        Position p = startposition();
        int colour = BLACK;
        for (int ply = 0; ply < plies; ply++) {
            out.push_back({p, colour});
            std::vector<Position> next = reference::successors(p, colour);
            // A side with no move ends its game early, but that final position is already in the
            // list.
            if (next.empty())
                break;
            p = next[rng() % next.size()];
            colour ^= 3;
        }
    }
    return out;
}

std::vector<Sample> randomsparse(uint32_t seed, int count, int maxpieces)
{
    std::mt19937 rng(seed);
    std::vector<Sample> out;
    while (static_cast<int>(out.size()) < count) {
        Position p{0, 0, 0, 0};
        for (int colour : {BLACK, WHITE}) {
            int n = 1 + static_cast<int>(rng() % maxpieces);
            // An occupied square is drawn again without counting, so n free squares must exist;
            // maxpieces from 1 to 16 always leaves room for both sides.
            for (int placed = 0; placed < n;) {
                int s = 1 + static_cast<int>(rng() % 32);
                uint32_t bit = reference::bitof(s);
                if ((p.bm | p.bk | p.wm | p.wk) & bit)
                    continue;
                int crownrow = colour == BLACK ? 7 : 0;
                // A piece landing on its own crowning row becomes a king whatever the draw, as no
                // man can stand there.
                bool king = rng() % 2 == 0 || reference::rowof(s) == crownrow;
                if (colour == BLACK)
                    (king ? p.bk : p.bm) |= bit;
                else
                    (king ? p.wk : p.wm) |= bit;
                placed++;
            }
        }
        out.push_back({p, rng() % 2 ? BLACK : WHITE});
    }
    return out;
}

static uint32_t flip(uint32_t x)
{
    uint32_t out = 0;
    for (int s = 1; s <= 32; s++)
        if (x & reference::bitof(s))
            out |= reference::bitof(33 - s);
    return out;
}

Position mirrored(const Position& p)
{
    return Position{flip(p.wm), flip(p.wk), flip(p.bm), flip(p.bk)};
}
