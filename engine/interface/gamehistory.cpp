/*
 * Keeps the game's positions for counting repetitions: beginrequest moves the record down by two
 * entries, and endrequest overwrites the last two.
 */
#include "interface/gamehistory.h"

Position gamerecord[HISTORYSIZE];
PERTHREAD Position* history = gamerecord;

void beginrequest(const Position& root, int newgame)
{
    history[HISTORYROOT] = root;
    // The shift runs upward so that each entry is read before it is overwritten: 2 goes to 0, then
    // 3 to 1.
    if (newgame) {
        for (int k = 0; k <= 107; k++)
            if (k != HISTORYROOT)
                history[k] = EMPTYHISTORY;
    } else {
        // 98 and 99 keep the previous request's positions until this one ends.
        for (int k = 0; k <= 97; k++)
            history[k] = history[k + 2];
    }
}

void endrequest(const Position& root, const Position& after)
{
    history[98] = root;
    history[99] = after;
}

int occurrences(const Position& p)
{
    int count = 0;
    for (int k = 0; k <= 98; k++)
        if (sameposition(history[k], p))
            count++;
    return count;
}
