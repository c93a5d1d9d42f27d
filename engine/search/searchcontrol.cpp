#include "search/searchcontrol.h"

#include "interface/textbuffer.h"
#include "platform/clock.h"

// Until an entry point points them at its own storage, searches report into
// and watch these.
static char idletext[TEXTSIZE];
static int idleflag;

char* reporttext = idletext;
PERTHREAD int* playnowflag = &idleflag;
double timebudget;
double timelimit;
double starttime;
int analysismode;
int requestdepth;

double elapsedseconds()
{
    return (clockms() - starttime) / 1000;
}

void settimecontrol(double maxtime, int requestflags)
{
    timebudget = maxtime;
    timelimit = 4 * maxtime;
    if (requestflags & TOLM_EXACTTIME)
        timelimit = maxtime;
    if (requestflags & TOLM_SHORTTIME) {
        timelimit = 0.6 * maxtime;
        timebudget = 0.25 * maxtime;
    }
}
