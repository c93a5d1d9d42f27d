// The board the page shows, decided here: a game as its start and its moves,
// checked against the rules, and the positions, PDN and openings the page
// asks about. Every request is answered from what it carries, so two pages
// (or two servers) never share a game.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct ApiAnswer {
    int status = 200;     // 400 for a request that cannot be served as it stands
    nlohmann::json body;  // {"error": "..."} with a 400
};

// {"fen": START, "moves": [...], "move": TEXT?}: the game after its moves
// (and the move asked for, when one is): the current FEN, the side to move,
// the legal moves with every path, the notation of each move played, how
// the game stands, and the last move's path and captured squares.
ApiAnswer gameanswer(const nlohmann::json& request);

// {"fen", "moves", "black"?, "white"?, "event"?}: {"pdn": TEXT}, the game as
// PDN with the FEN tag when it does not start from the initial position.
ApiAnswer pdnsave(const nlohmann::json& request);

// {"pdn": TEXT, "game": N?}: {"fen": START, "moves": [...], "tags": {...},
// "games": COUNT, "list": [{...}]} for game N (from 1) of the text, with
// the tags of every game it holds.
ApiAnswer pdnload(const nlohmann::json& request);

// The openings of a deck, for the page's list: [{"number", "name", "moves"}].
struct DeckOpening {
    std::string name;
    std::vector<std::string> moves;  // from the initial position; empty for a FEN line
    std::string fen;                 // the position it reaches
};
ApiAnswer openingsanswer(const std::vector<DeckOpening>& deck);
bool readdeck(const std::string& path, std::vector<DeckOpening>* deck, std::string* error);
