// One move request to the engine through getmove, with the report line
// shown while it thinks and the move it played identified.
#pragma once

#include <functional>
#include <string>

#include "board/position.h"
#include "host/enginelibrary.h"

struct EngineReply {
    bool moved = false;  // false when the side to move had no move
    Move move{};         // the legal move the engine played
    Position after{};    // the position it handed back
    int result = TOLM_UNKNOWN;
    std::string report;  // the last text in the report buffer
};

// Asks the engine for colour's move in p. onreport, when given, is called
// with the report line whenever it changes while the engine thinks. Fails
// when the engine hands back a position no legal move reaches. playnow,
// when given, is the flag the engine polls: raised by another thread, it
// makes the engine move at once.
bool enginemove(const Engine& engine, const Position& p, int colour, double maxtime, int requestflags,
                const std::function<void(const std::string&)>& onreport, EngineReply* reply, std::string* error,
                int* playnow = nullptr);

// "win", "loss", "draw" or "unknown", from the engine's side.
const char* resultname(int result);
