/*
 * Plays the random games on the first call and hands the same stored list to later callers. That
 * call also fills the lookup tables before the first move is made.
 */
#include "randomleaves.h"

#include <random>

#include "board/bitcount.h"
#include "board/legalmoves.h"
#include "board/piececounts.h"
#include "board/squares.h"
#include "eval/evaluation.h"

const std::vector<Leaf>& leaves()
{
    static const std::vector<Leaf> all = [] {
        initbitcount();
        initmaterialtable();
        initbackranktables();
        std::mt19937 rng(1234);
        std::vector<Leaf> out;
        for (int game = 0; game < 400; game++) {
            Position p{0, 0, 0, 0};
            for (int s = 1; s <= 12; s++)
                p.bm |= squaremask(s);
            for (int s = 21; s <= 32; s++)
                p.wm |= squaremask(s);
            int colour = BLACK;
            for (int ply = 0; ply < 160; ply++) {
                setpiececounts(p);
                if (bmcount + bkcount == 0 || wmcount + wkcount == 0)
                    break;
                // Stored before the moves are listed, so a final position without a legal move is
                // kept too.
                out.push_back({p, colour, bmcount, bkcount, wmcount, wkcount});
                Move moves[MAXMOVES];
                int n = legalmoves(p, colour, moves);
                if (n == 0)
                    break;
                // A plain remainder repeats the same games under any standard library; the
                // standard's distributions would not.
                domove(p, moves[rng() % static_cast<unsigned>(n)]);
                colour ^= 3;
            }
        }
        return out;
    }();
    return all;
}
