// The blocks of the positional pass and what passes between them.
//
// Every block is a template over a term recorder: the evaluation runs it
// with NoTerms, whose add() compiles to nothing, and positionalterms() runs
// the same code with PositionalTerms to show the tests each term apart.
#pragma once

#include "board/position.h"
#include "eval/pattern.h"

// Counts read at entry and the quantities the blocks hand on.
struct PassState {
    int nm, nk, total, nb, nw;  // men, kings, pieces; black's and white's pieces
    int P;                      // tempoweight[nm]
    int tempo;                  // black's advance minus white's, after the contacts
    int runawayscore;           // black's view
    int blackrunaways, whiterunaways;
    int blackbreakthrough, whitebreakthrough;
    int blackfreekings, whitefreekings;
    int error;  // uncertainty for the caller's accumulator
    int halve;  // 1 for a drawish ending
};

// The terms of the pass, each Black's rule and White's mirror together,
// valued from Black's view.
enum PositionalTerm {
    // men
    TERM_BACKRANK,
    TERM_OUTPOSTS,
    TERM_EDGEFILES,
    TERM_FORMATIONS,
    TERM_STRUCTURE,
    TERM_BALANCE,
    TERM_CONTACTS,  // the bonus o of the back-rank contacts
    TERM_TEMPO,     // P times the tempo
    TERM_CENTREMEN,
    TERM_ENTRIES,
    TERM_FORWARDPOST,
    TERM_RUNAWAYS,  // the runaway score and the runaway step's direct bonus
    TERM_DIAMONDS,
    // without kings
    TERM_NOKINGS,
    // kings
    TERM_PLACEMENT,
    TERM_TRAPPED,
    TERM_LOCKED,
    TERM_DEFENDERS,    // of squares 30 and 3
    TERM_PRESSURE,     // on squares 2 and 31
    TERM_CORNERDUEL,   // square 3 against 12, 30 against 21
    TERM_UNSUPPORTED,  // square 2 without 5, 31 without 28
    TERM_KINGSMEN,
    TERM_CENTREKING,
    TERM_BREAKTHROUGH,
    TERM_GUARDEDCORNER,
    TERM_HOLDING,
    TERM_MOBILITY,
    // closing
    TERM_FREEKING,
    TERM_MANUP,
    TERM_SIDETOMOVE,
    TERMCOUNT
};

struct NoTerms {
    void add(int, int) {}
};

struct PositionalTerms {
    int value[TERMCOUNT];
    void add(int term, int v) { value[term] += v; }
};

// Each returns its part of the score, Black's view, and updates the state.
template <class Terms>
int menblock(const Board& b, int colour, PassState& st, Terms& terms);
// Step 11 of the men block: sets the runaway score, counts and flags, and
// returns the bonus it adds to the score directly.
int runawaymen(const Board& b, int colour, PassState& st);
template <class Terms>
int kingblock(const Board& b, PassState& st, Terms& terms);

// The whole pass, with every term recorded: for the tests. Returns what
// positionalevaluation returns; error and halve are left in state.
int positionalterms(const Position& p, int colour, PositionalTerms& terms, PassState& state);
