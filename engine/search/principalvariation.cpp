#include "search/principalvariation.h"

#include <cstdio>

#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "board/movetext.h"
#include "board/piececounts.h"
#include "interface/textbuffer.h"
#include "search/hashtable.h"

namespace {

// The entry of the current position with colour to move, or null. An empty
// home slot ends the search for it.
HashEntry* findentry(int colour)
{
    uint32_t s = homeslot();
    for (uint32_t slot = s; slot <= s + 1; slot++) {
        const HashEntry e = loadentry(hashtable[slot]);
        if (e.lock == 0)
            return nullptr;
        if (e.lock == hashlock && infoblacktomove(e.info) == (colour == BLACK))
            return &hashtable[slot];
    }
    return nullptr;
}

}  // namespace

void getpv(const Position& p, char* text, int colour)
{
    constexpr int SHOWN = 8;
    constexpr int STEPS = 99;  // a cycle of stored moves is followed this far
    Position q = p;
    int side = colour;
    computehashkeys(q);
    int length = std::snprintf(text, TEXTSIZE, "pv ");
    for (int step = 0; step < STEPS; step++) {
        HashEntry* e = findentry(side);
        if (e == nullptr)
            break;
        // Another thread may have replaced the entry since: the mark goes on
        // whatever the slot holds now if it is still this position's.
        HashEntry found = loadentry(*e);
        if (found.lock != hashlock)
            break;
        found.info |= PVMARK;
        storeentry(*e, found);
        int index = infobestindex(found.info);
        Move movelist[MAXMOVES];
        int count = legalmoves(q, side, movelist);
        if (index == NOMOVE || index >= count)
            break;
        if (step < SHOWN && length < TEXTSIZE) {
            char move[MOVETEXTSIZE];
            movetotext(movelist[index], q, side, move);
            length += std::snprintf(text + length, TEXTSIZE - length, "%s ", move);
        }
        domove(q, movelist[index]);
        setpiececounts(q);
        computehashkeys(q);
        side ^= 3;
    }
    computehashkeys(p);
    setpiececounts(p);
}
