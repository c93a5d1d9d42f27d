// One engine of a match as the runner drives it: a child process speaking
// the line protocol of docs/engine-protocol.md. A library engine runs in a
// child too, behind `tolm adapter`, so nothing an engine does can take the
// runner down.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "process/childprocess.h"

struct EngineSpec {
    std::string path;               // a library (.so) or a program
    std::vector<std::string> args;  // a program's arguments
    bool library = false;
    std::string name;                                          // for the PDN; empty: the engine's own
    std::vector<std::pair<std::string, std::string>> options;  // "set NAME VALUE" after the greeting
    // Library engines: the folder whose db/ and engines/ it sees, and
    // whether it sees the database there.
    std::string datafolder;
    bool database = true;
};

// Where and how a player's process runs.
struct PlayerPlace {
    std::string command;    // the tolm command, which runs library engines
    std::string folder;     // a folder of this player's own (settings, logs)
    std::vector<int> cpus;  // the processors it may run on; empty: any
};

// Move: a line came (for go, a move); Protocol: go got something else;
// Stray: a line the engine wrote before it was asked, left over from an
// earlier reply.
enum class ReplyKind { Move, Crash, Stall, Protocol, Stray };

struct Reply {
    ReplyKind kind = ReplyKind::Protocol;
    std::string text;     // the move as the engine wrote it, or what went wrong
    double seconds = 0;   // wall time from request to reply
    bool valued = false;  // the reply carried the search's value
    int value = 0;        // that value, from the mover's side
};

class Player {
public:
    // Starts (or restarts) the engine and greets it; false with the reason.
    bool start(const EngineSpec& spec, const PlayerPlace& place, double limit, std::string* error);
    bool running() const { return child_.running(); }
    const std::string& name() const { return name_; }

    // Move when the engine answered "ok"; a wrong answer is Protocol.
    Reply newgame(double limit);
    Reply go(const std::string& fen, double seconds, double limit);
    // A move from a search to a fixed depth ("go FEN depth D"), with the
    // search's value: an engine that cannot search by depth replies with
    // an error, which comes back as a Protocol reply.
    Reply godepth(const std::string& fen, int depth, double limit);
    // Every legal move's value from the mover's side ("values FEN depth
    // D"), each move as the engine wrote it; false with the reason when the
    // engine cannot say.
    bool values(const std::string& fen, int depth, double limit, std::vector<std::pair<std::string, int>>* moves,
                std::string* error);
    // The database's value for the side to move: "win", "loss", "draw" or
    // "unknown"; false when the engine cannot say.
    bool lookup(const std::string& fen, double limit, std::string* value);
    // Asks it to quit, and makes sure it has.
    void quit();
    // Kills it after a fault; says how its process ended.
    std::string kill() { return child_.stop(); }
    // A line other than "info" that the engine wrote unasked, waiting to be
    // read; empty when there is none.
    std::string stray();

private:
    ChildProcess child_;
    std::string name_;
    // Sends a command and waits for its reply, skipping "info" lines.
    Reply ask(const std::string& command, double limit);
};
