// The game as the runner keeps it: the position, whose move it is, and the
// rules that end a game whatever the engines think of it.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

enum class Ending {
    None,        // the game goes on
    NoMoves,     // the side to move has no piece or no legal move: it loses
    Repetition,  // the same position with the same side to move a third time
    FortyMoves,  // 40 moves by each side without a capture or a man's move
    Database,    // the endgame database knows the position's value
    MaxLength,   // the game reached the runner's length limit: a draw
    Crash,       // an engine's process died
    Stall,       // an engine gave no reply within the stall limit
    Illegal,     // an engine's reply was not a legal move
    Time,        // an engine overstepped its time
    BadReply,    // an engine's reply to something other than a move request did not fit, or it wrote unasked
};

// How a game ended: the rule, and the winner (WHITE, BLACK, or 0 for a draw).
struct Verdict {
    Ending ending = Ending::None;
    int winner = 0;
};

// A word or two for the PDN and the log: "threefold repetition".
const char* endingname(Ending e);
// True for the endings that are an engine's fault rather than a rule of play.
bool isfault(Ending e);

// The legal move an engine's reply names, as findmove reads it, with the
// protocol's one stricter rule: a capture is written with an x, as a step
// is with a dash. The index into legal, or -1 with the reason in why.
int readenginemove(const Position& p, int colour, const std::vector<Move>& legal, const std::string& text,
                   std::string* why);

// Plies without a capture or a man's move after which a game is drawn.
constexpr int QUIETPLIESDRAW = 80;

class GameState {
public:
    // maxplies: a game is drawn once this many plies are played (0: no limit).
    GameState(const Position& start, int colour, int maxplies);

    const Position& position() const { return position_; }
    int tomove() const { return colour_; }
    const Position& start() const { return start_; }
    int startcolour() const { return startcolour_; }
    const std::vector<Move>& moves() const { return played_; }
    int plies() const { return static_cast<int>(played_.size()); }
    int quietplies() const { return quiet_; }

    // The legal moves of the side to move, in generation order.
    std::vector<Move> legal() const;

    // The rules' verdict on the current position: no moves, repetition, the
    // 40-move rule or the length limit; Ending::None while play goes on.
    Verdict verdict() const;

    // Plays m, which must be one of legal().
    void play(const Move& m);

private:
    Position start_, position_;
    int startcolour_, colour_;
    int maxplies_;
    int quiet_ = 0;
    std::vector<Move> played_;
    // Positions since the last capture or man's move, with their side to
    // move: nothing before such a move can come back.
    std::vector<std::pair<Position, int>> recent_;
};
