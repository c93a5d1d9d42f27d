// The static evaluation: won and lost positions, database results, material
// and the positional pass, from the side to move's view.
#pragma once

#include <cstdint>

#include "board/position.h"

// Material from black's view by [black men][black kings][white men][white kings].
extern int16_t materialtable[13][13][13][13];

void initmaterialtable();
// The back-rank and guard tables of the positional pass.
void initbackranktables();

// Reads the piece counters, which the caller keeps equal to p. error
// receives the positional pass's uncertainty.
int evaluation(const Position& p, int colour, int alpha, int beta, int* error);

int positionalevaluation(const Position& p, int colour, int* error, int* halvescore);

// Scores of positions the database reports won or lost for the side to move.
int dbwinevaluation(const Position& p, int colour);
int dblossevaluation(const Position& p, int colour);
