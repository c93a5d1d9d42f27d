/*
 * Runs getmove on its own thread while the calling thread polls the text buffer and passes changed
 * report lines to onreport. Once the thread is joined, the board it wrote back is compared with
 * the outcome of each legal move to learn which was played. The thread works on locals of
 * enginemove, so the join must come before they are read or go out of scope.
 */
#include "host/enginemove.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "board/legalmoves.h"
#include "host/engineboard.h"

namespace {

// The engine writes the buffer while we read it: copy it a character at a
// time up to the NUL, never past the buffer.
std::string snapshot(const volatile char* text)
{
    std::string s;
    for (int i = 0; i < TOLM_TEXTSIZE && text[i] != '\0'; i++)
        s += text[i];
    return s;
}

}  // namespace

const char* resultname(int result)
{
    switch (result) {
    case TOLM_WIN:
        return "win";
    case TOLM_LOSS:
        return "loss";
    case TOLM_DRAW:
        return "draw";
    default:
        return "unknown";
    }
}

bool enginemove(const Engine& engine, const Position& p, int colour, double maxtime, int requestflags,
                const std::function<void(const std::string&)>& onreport, EngineReply* reply, std::string* error,
                int* playnow)
{
    TolmBoard board = {};
    writeboard(p, board);
    char text[TOLM_TEXTSIZE] = {};
    int ownflag = 0;
    int* flag = playnow ? playnow : &ownflag;
    std::atomic<bool> done{false};
    int result = TOLM_UNKNOWN;
    std::thread thinker([&] {
        result = engine.getmove(board, colour, maxtime, text, flag, requestflags);
        done = true;
    });
    std::string shown;
    // Waking every 10 ms notices the end soon, while the report is read only on each tenth tick,
    // about every 100 ms.
    for (int tick = 1; !done; tick++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (tick % 10 != 0 || !onreport)
            continue;
        std::string now = snapshot(text);
        if (now != shown && !done)
            onreport(now);
        shown = now;
    }
    thinker.join();
    text[TOLM_TEXTSIZE - 1] = '\0';
    reply->report = text;
    reply->result = result;
    reply->after = readboard(board);
    reply->moved = false;
    // An unchanged board means no move was made: that is a success with moved left false.
    if (sameposition(reply->after, p))
        return true;
    Move list[MAXMOVES];
    int n = legalmoves(p, colour, list);
    // The first legal move that gives the same position is taken.
    for (int i = 0; i < n; i++) {
        Position q = p;
        domove(q, list[i]);
        if (sameposition(q, reply->after)) {
            reply->moved = true;
            reply->move = list[i];
            return true;
        }
    }
    *error = "the engine handed back a position that no legal move reaches";
    return false;
}
