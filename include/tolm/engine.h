/* The engine's calling contract, for host programs that load libtolm.
 *
 * The host loads the library at run time and finds the four functions by
 * name; every call runs on the caller's thread, one at a time. */
#ifndef TOLM_ENGINE_H
#define TOLM_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Colours; the other side is colour ^ 3. */
#define TOLM_WHITE 1
#define TOLM_BLACK 2

/* Piece codes of the host board: colour plus 4 for a man, plus 8 for a king. */
#define TOLM_EMPTY 0
#define TOLM_WHITEMAN 5
#define TOLM_BLACKMAN 6
#define TOLM_WHITEKING 9
#define TOLM_BLACKKING 10

/* Results of getmove, from the engine's side. */
#define TOLM_DRAW 0
#define TOLM_WIN 1
#define TOLM_LOSS 2
#define TOLM_UNKNOWN 3

/* getmove request flags. */
#define TOLM_NEWGAME 1   /* the game record starts afresh */
#define TOLM_EXACTTIME 2 /* the hard time limit equals the budget */
#define TOLM_SHORTTIME 4 /* a quarter of the budget, hard limit at 0.6 */
#define TOLM_ANALYSIS 8  /* an analysis: a book position or a forced move is searched too */

/* Sizes of the text buffers the host passes. The engine never writes more,
 * NUL included. */
#define TOLM_TEXTSIZE 1024   /* getmove's report buffer */
#define TOLM_REPLYSIZE 1024  /* enginecommand's reply buffer */
#define TOLM_COMMANDSIZE 256 /* enginecommand reads at most this much of a command */

/* The longest time budget a request is given, in seconds: a larger one (or
 * an infinite one) is cut to this. A budget that is not a number is refused. */
#define TOLM_MAXBUDGET 86400.0

/* The engine's own position layout, for analyze and bookgen: four bitboards
 * (black men, black kings, white men, white kings); bit b is square
 * 4 * (b / 4) + 4 - b % 4 of standard notation. */
typedef struct TolmPosition {
    uint32_t bm, bk, wm, wk;
} TolmPosition;

/* The host board: only cells with i + j even are squares. Square n is the
 * cell with j = (n - 1) / 4 and i = 2 * (3 - (n - 1) % 4) + j % 2; the engine
 * never reads or writes the other cells. */
typedef int TolmBoard[8][8];

/* Thinks for about maxtime seconds and plays a move on board for color. */
typedef int (*tolm_getmove_fn)(TolmBoard board, int color, double maxtime, char str[TOLM_TEXTSIZE], int* playnow,
                               int requestflags);
/* Text commands: name, about, help, staticevaluation, get and set, and the
 * database's dbinfo, dblookup and dbrefuse (a file the host found damaged). */
typedef int (*tolm_enginecommand_fn)(const char* command, char reply[TOLM_REPLYSIZE]);
/* The static and searched value of a position; mode 0 stops on time, 1 on
 * depth, any other value only on a decided value. */
typedef int (*tolm_analyze_fn)(TolmPosition* position, int color, int mode, int depthlimit, double maxtime,
                               int* staticvalue);
/* The searched value of every move of a position, for building books. */
typedef int (*tolm_bookgen_fn)(TolmPosition* position, int color, int* unused, int values[], int mode, int maxdepth,
                               double maxtime);

#ifdef __cplusplus
}
#endif

#endif
