/*
 * Adds one leaf and its ply to the statistics, then returns evaluation's result unchanged.
 */
#include "search/leafevaluation.h"

#include "eval/evaluation.h"
#include "search/statistics.h"

int leafevaluation(const Position& p, int colour, int alpha, int beta, int* error)
{
    leafcount++;
    leafplysum += ply;
    return evaluation(p, colour, alpha, beta, error);
}
