// Scores of positions the database knows to be won or lost: a large value
// that still points the way, trading the loser down, running the winner's
// men, centring the winner's kings and driving the loser's to the edge.
#include "board/bitcount.h"
#include "board/piececounts.h"
#include "board/squares.h"
#include "eval/evaluation.h"
#include "eval/pattern.h"
#include "eval/side.h"
#include "eval/tempo.h"

namespace {

// From the view of the winner W.
template <int W>
int winscore(const Board& b)
{
    using S = Side<W>;
    constexpr int L = W ^ 3;
    int winnermen = W == BLACK ? bmcount : wmcount;
    int winnerkings = W == BLACK ? bkcount : wkcount;
    int losermen = W == BLACK ? wmcount : bmcount;
    int loserkings = W == BLACK ? wkcount : bkcount;
    int winner = winnermen + winnerkings, loser = losermen + loserkings;

    int v = 100 * (winner - 3 * loser + 12);
    v += 40 * winnerkings + countbits(S::kings(b) & CENTRE) + countbits(S::oppkings(b) & BORDER);
    if (winnermen > 0)
        v += 2 * tempo<W>(S::men(b));
    if (winner == loser && losermen > 0)
        v += 2 * tempo<L>(S::oppmen(b));

    // The loser's kings in front of the winner's last man, and those near
    // them, stand in the way of its crowning.
    if (winnermen == 1 && winner == loser + 1) {
        uint32_t onestep = S::ahead(S::men(b));
        uint32_t blockers = S::oppkings(b) & (onestep | S::ahead(onestep));
        if (blockers) {
            uint32_t near = blockers;
            for (int step = 0; step < 3; step++)
                near |= neighbours(near);
            v -= 10 * countbits(blockers) + 3 * countbits(near & S::oppkings(b));
        }
    }

    // With few pieces against many the sum can fall to zero or below; a
    // known win must still score above a draw.
    return v > 0 ? v : 1;
}

}  // namespace

int dbwinevaluation(const Position& p, int colour)
{
    Board b = boardof(p);
    return colour == BLACK ? winscore<BLACK>(b) : winscore<WHITE>(b);
}

int dblossevaluation(const Position& p, int colour)
{
    Board b = boardof(p);
    return colour == BLACK ? -winscore<WHITE>(b) : -winscore<BLACK>(b);
}
