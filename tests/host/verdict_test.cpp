// What the game says of the engine's answer: proven results only when the
// database or a decided value proves them.
#include <gtest/gtest.h>

#include "board/position.h"
#include "host/verdict.h"
#include "tolm/engine.h"

TEST(Verdict, TheValueOfAReportLine)
{
    struct Case {
        const char* report;
        bool found;
        int value;
    } cases[] = {
        {"depth 13/28/14.1  time 0.05s  value=496  nodes 182337  3979kN/s  db 0%  pv 24-20", true, 496},
        {"depth 3/2/1.3  time 0.00s  value=-1997  nodes 34", true, -1997},
        {"depth 9/20/9.0  time 0.10s  value>120  nodes 5", true, 120},
        {"depth 9/20/9.0  time 0.10s  value<-40  nodes 5", true, -40},
        {"interrupt: best 11-15 value 12", true, 12},
        {"E2A1B3 not found in book", false, 0},
        {"book move", false, 0},
        {"value=", false, 0},
        {"values are not shown value=x", false, 0},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(reportvalue(c.report, &value), c.found) << c.report;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.report;
        }
    }
}

TEST(Verdict, ProvenOnlyByTheDatabaseOrADecidedValue)
{
    const std::string whitewins = "The engine announces a win: white wins with correct play.";
    struct Case {
        int colour, result;
        bool hasvalue;
        int value;
        const char* database;
        std::string said;
    } cases[] = {
        // Above the engine's threshold for a win, far from decided.
        {WHITE, TOLM_WIN, true, 316, "unknown", "The engine judges white to be winning (value 316)."},
        {BLACK, TOLM_LOSS, true, -200, "", "The engine judges white to be winning (value -200)."},
        {WHITE, TOLM_WIN, false, 0, "", "The engine judges white to be winning."},
        {WHITE, TOLM_WIN, true, 1901, "", whitewins},
        {WHITE, TOLM_WIN, true, 1900, "", "The engine judges white to be winning (value 1900)."},
        {BLACK, TOLM_LOSS, true, -1990, "", "The engine announces a loss: white wins with correct play."},
        // The database, for black to move after white's move, proves it.
        {WHITE, TOLM_WIN, true, 400, "loss", whitewins},
        {WHITE, TOLM_UNKNOWN, true, 20, "loss", whitewins},
        {WHITE, TOLM_LOSS, true, -300, "win", "The engine announces a loss: black wins with correct play."},
        // Nothing to say of an open game or a draw.
        {WHITE, TOLM_UNKNOWN, true, 100, "unknown", ""},
        {WHITE, TOLM_DRAW, true, 0, "draw", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verdict(c.colour, c.result, c.hasvalue, c.value, c.database), c.said)
            << c.colour << " " << c.result << " " << c.value << " " << c.database;
}
