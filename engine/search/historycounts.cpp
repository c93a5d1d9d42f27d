/*
 * Defines the history counters and store count, zero at program start.
 */
#include "search/historycounts.h"

uint32_t historycounts[32][32];
uint32_t hashstores;
