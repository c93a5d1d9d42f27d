// The engine's report line read for the page: the depth, the value from
// white's side as well as the mover's, the speed, the evaluation, the
// principal variation as moves in notation with the position after each,
// and the book's moves; and who wins where the search or the database
// proves it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The report of a search of fen: a search line ("depth 15/36/18.1 ...
// value=2 ... pv 22-17 ...") gives {"depth", "value", "bound", "white",
// "nodes", "speed", "eval", "pv", "decided"}, a book line ("book  11-15 v0
// d16 ...") gives {"book": [...]}; anything else null. bound is "=", "<"
// or ">" (the value is exact, an upper or a lower bound) from the mover's
// side, whiteview flips both for black to move; decided is "black wins",
// "white wins" or "". Moves the position does not have end the variation.
nlohmann::json reportinfo(const std::string& report, const std::string& fen);

// The book's moves of a book line: [{"move", "value", "white", "depth"}],
// best first, as the book orders them.
nlohmann::json bookmoves(const std::string& line, const std::string& fen);

// The database's "win", "loss" or "draw" for the side to move of fen as
// "black wins", "white wins" or "draw"; "" for anything else.
std::string dbverdict(const std::string& result, const std::string& fen);
