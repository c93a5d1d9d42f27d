#include "interface/getmove.h"

#include "interface/classifyresult.h"
#include "interface/hostboard.h"
#include "interface/initengine.h"
#include "search/searchdriver.h"

TOLM_EXPORT int getmove(int board[8][8], int color, double maxtime, char str[TOLM_TEXTSIZE], int* playnow,
                        int requestflags)
{
    if (!enginestarted)
        initengine(str);
    Position p = boardtoposition(board);
    int value = searchmove(&p, color, maxtime, str, playnow, requestflags);
    positiontoboard(p, board);
    return classifyresult(p, color, value);
}
