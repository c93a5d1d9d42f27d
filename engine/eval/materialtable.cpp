#include "eval/evaluation.h"

int16_t materialtable[13][13][13][13];

// The material difference plus a quarter of the material ratio, so that an
// advantage counts for more as the board empties; a lead of a man or more
// is trimmed by 10.
static int materialscore(int blackmen, int blackkings, int whitemen, int whitekings)
{
    int a = 100 * blackmen + 130 * blackkings;
    int b = 100 * whitemen + 130 * whitekings;
    if (a + b == 0)
        return 0;
    int v = (a - b) + 250 * (a - b) / (a + b);
    if (v <= -100)
        v += 10;
    else if (v >= 100)
        v -= 10;
    return v;
}

void initmaterialtable()
{
    for (int i = 0; i <= 12; i++)
        for (int j = 0; j <= 12; j++)
            for (int k = 0; k <= 12; k++)
                for (int l = 0; l <= 12; l++)
                    materialtable[i][j][k][l] = static_cast<int16_t>(materialscore(i, j, k, l));
}
