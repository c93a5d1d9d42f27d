// What an installed database of a given size may hold: the reader sizes its
// tables from these limits and the generator must stay within them.
#pragma once

struct DbLimits {
    int maxpieces;   // largest total looked up
    int maxperside;  // largest number of pieces of one side looked up
    int maxidx;      // a slice's block list holds fewer entries than this
    int maxblocks;   // global block numbers the cache can address
};

// The limits of an installation whose consecutive index files run from 2 up
// to lastfile pieces (lastfile 8 meaning 2..7 and the 8-piece files); fewer
// than four files still count as four.
constexpr DbLimits dblimits(int lastfile)
{
    if (lastfile < 2)
        return {0, 0, 0, 0};
    if (lastfile <= 4)
        return {4, 3, 100, 250};
    if (lastfile == 5)
        return {5, 3, 500, 2000};
    if (lastfile == 6)
        return {6, 3, 1000, 42000};
    if (lastfile == 7)
        return {7, 4, 31000, 400000};
    return {8, 4, 44000, 4600000};
}

// The 8-piece files, four pieces a side, one a combination of kings in a
// fixed order: black kings 0..4 and for each white kings 0..black kings
// (db8_4040, db8_3140, db8_3131, ..., db8_0404). More white kings than black
// is the colour reverse of one of them.
constexpr int EIGHTPIECEFILES = 15;
constexpr void eightpiececounts(int number, int* bm, int* bk, int* wm, int* wk)
{
    *bm = *bk = *wm = *wk = 0;
    int n = 0;
    for (int b = 0; b <= 4; b++)
        for (int w = 0; w <= b; w++, n++)
            if (n == number) {
                *bm = 4 - b;
                *bk = b;
                *wm = 4 - w;
                *wk = w;
                return;
            }
}
