/*
 * Fills the table countbits indexes; until initbitcount runs, counts come out 0.
 */
#include "board/bitcount.h"

uint8_t bitcount[65536];

void initbitcount()
{
    for (uint32_t i = 0; i < 65536; i++) {
        int n = 0;
        for (uint32_t x = i; x != 0; x &= x - 1)
            n++;
        bitcount[i] = static_cast<uint8_t>(n);
    }
}
