// Compulsory captures: the test that a side can capture, the list of every
// maximal jump sequence with its ordering score, and perft's count of them.
#pragma once

#include <bit>

#include "board/position.h"
#include "board/squares.h"

// 1 if colour has a capture. Bit-parallel over whole bitboards: step the
// pieces onto an opponent, step again onto an empty square.
inline int testcapture(const Position& p, int colour)
{
    uint32_t empty = ~(p.bm | p.bk | p.wm | p.wk);
    uint32_t land;
    if (colour == BLACK) {
        uint32_t own = p.bm | p.bk, opp = p.wm | p.wk;
        land = upright(upright(own) & opp) | upleft(upleft(own) & opp);
        if (p.bk)
            land |= downright(downright(p.bk) & opp) | downleft(downleft(p.bk) & opp);
    } else {
        uint32_t own = p.wm | p.wk, opp = p.bm | p.bk;
        land = downright(downright(own) & opp) | downleft(downleft(own) & opp);
        if (p.wk)
            land |= upright(upright(p.wk) & opp) | upleft(upleft(p.wk) & opp);
    }
    return (land & empty) != 0;
}

// Lists the captures of colour from index 0 and returns their number; two
// routes to the same result are one move. The move at hashindex (unless it
// is NOMOVE) gets the hash-move bonus.
int generatecaptures(const Position& p, Move* movelist, int* scores, int colour, int hashindex);

// The same captures in the same order without scores, for callers that do
// not order them.
int listcaptures(const Position& p, Move* movelist, int colour);

// The number of moves listcaptures would list, by following every sequence;
// only kings' sequences, which can repeat a result, are listed to drop the
// repeats.
int countcapturesequences(const Position& p, int colour);

// The squares from which a man of colour can jump an opponent's piece onto
// an empty square, whoever stands on them. A man's jumps depend only on the
// two rows ahead of it, which its jumps so far, all behind it, left as they
// were: the set made before a capture holds for each jump of the sequence.
inline uint32_t manjumpsources(uint32_t opp, uint32_t empty, int colour)
{
    if (colour == BLACK)
        return downleft(downleft(empty) & opp) | downright(downright(empty) & opp);
    return upleft(upleft(empty) & opp) | upright(upright(empty) & opp);
}

// The same number as countcapturesequences, without following the
// sequences in the common case: when the side has no king and no first jump
// lands where a further jump starts, each first jump is one move.
inline int countcaptures(const Position& p, int colour)
{
    uint32_t empty = ~(p.bm | p.bk | p.wm | p.wk);
    uint32_t right, left, opp;
    if (colour == BLACK) {
        if (p.bk)
            return countcapturesequences(p, colour);
        opp = p.wm | p.wk;
        right = upright(upright(p.bm) & opp) & empty;
        left = upleft(upleft(p.bm) & opp) & empty;
    } else {
        if (p.wk)
            return countcapturesequences(p, colour);
        opp = p.bm | p.bk;
        right = downright(downright(p.wm) & opp) & empty;
        left = downleft(downleft(p.wm) & opp) & empty;
    }
    if ((right | left) & manjumpsources(opp, empty, colour))
        return countcapturesequences(p, colour);
    return std::popcount(right) + std::popcount(left);
}

// The hash-move bonus that puts a move first in the ordering.
constexpr int HASHMOVEBONUS = 0x40000000;

// Adds the bonus in unsigned arithmetic: the slot may lie past the moves
// written and hold anything.
inline void addhashbonus(int* scores, int hashindex)
{
    if (hashindex != NOMOVE && hashindex >= 0 && hashindex < MAXMOVES)
        scores[hashindex] = static_cast<int>(static_cast<uint32_t>(scores[hashindex]) + HASHMOVEBONUS);
}
