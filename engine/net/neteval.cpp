#include "net/neteval.h"

#include "board/piececounts.h"
#include "eval/evaluation.h"
#include "net/accumulator.h"
#include "net/inference.h"

namespace {

constexpr int NETLIMIT = 1898;
// The network's uncertainty, for the search's reductions: a margin this much
// wider before a node is searched shallower. Measured against none and
// against twice as much.
constexpr int NETERROR = 32;

}  // namespace

int netevaluation(const Network& net, const Position& p, int colour, const Position* path, int ply, int* error)
{
    *error += NETERROR;
    int nb = bmcount + bkcount, nw = wmcount + wkcount;
    int v;
    if (path != nullptr) {
        const NetSums& s = netpathsums(net, path, ply);
        const int mover = colour == BLACK ? 0 : 1;
        v = netscore(net, nb + nw, s.sums[mover], s.sums[mover ^ 1]);
    } else {
        v = netevaluate(net, p, colour);
    }
    // The drawish endings of few pieces that the positional pass halves
    // stay halved: their rule decides them, not the network. The pass runs
    // only where it can apply.
    if (nb + nw <= 10 && nb == nw) {
        int passerror = 0, halve = 0;
        positionalevaluation(p, colour, &passerror, &halve);
        if (halve)
            v /= 2;
    }
    if (v > NETLIMIT)
        v = NETLIMIT;
    if (v < -NETLIMIT)
        v = -NETLIMIT;
    return v / 2 * 2;
}
