/*
 * Lists quiet moves through one shared generator, then builds each score by addition: zero, hash
 * bonus, killer bonus, positional terms. Neither function tests for captures, so callers must rule
 * those out first.
 */
#include "board/quietmoves.h"

#include "board/captures.h"
#include "board/moveorder.h"
#include "board/squares.h"

int listquietmoves(const Position& p, Move* movelist, int colour)
{
    int count = 0;
    auto add = [&](const Move& m) { movelist[count++] = m; };
    if (colour == BLACK)
        forquietmoves<BLACK>(p, add);
    else
        forquietmoves<WHITE>(p, add);
    return count;
}

int generatemoves(const Position& p, Move* movelist, int* scores, int colour, int hashindex, uint32_t killer)
{
    int count = listquietmoves(p, movelist, colour);
    for (int i = 0; i < count; i++)
        scores[i] = 0;
    addhashbonus(scores, hashindex);
    // A lone move needs no ordering, which saves the capture tests made in scoring.
    if (count > 1) {
        if (killer != 0) {
            for (int i = 0; i < count; i++) {
                const Move& m = movelist[i];
                // A promotion has its from square in the men's mask and its to square in the
                // kings', so both are joined.
                uint32_t mover = colour == BLACK ? m.bm | m.bk : m.wm | m.wk;
                if (mover == killer) {
                    scores[i] += KILLERBONUS;
                    break;
                }
            }
        }
        if (colour == BLACK)
            scoreblackmoves(p, movelist, scores, count);
        else
            scorewhitemoves(p, movelist, scores, count);
    }
    return count;
}
