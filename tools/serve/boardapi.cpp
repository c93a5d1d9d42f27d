/*
 * Answers the page's board requests from their JSON alone: no game is kept between calls, so a
 * request carries the start position and the moves so far. gameanswer and pdnsave both replay them
 * through readgame, then describe the position reached or write the game as PDN. pdnload goes the
 * other way, from PDN text to a start and a move list. readdeck prepares the openings that
 * openingsanswer lists. A request that fails a check gets refusal()'s status 400 with the reason.
 */
#include "serve/boardapi.h"

#include <sstream>

#include "board/squares.h"
#include "notation/fen.h"
#include "notation/gamerecord.h"
#include "notation/notation.h"
#include "notation/openings.h"
#include "notation/pdn.h"
#include "notation/shown.h"

using nlohmann::json;

namespace {

// A game read from a request: its record and the notation of its moves.
struct RequestGame {
    GameRecord record;
    std::vector<std::string> notation;
};

ApiAnswer refusal(const std::string& message)
{
    ApiAnswer a;
    a.status = 400;
    a.body = {{"error", message}};
    return a;
}

// A string member, or absent; false with the reason when it has another type.
bool stringfield(const json& request, const char* name, std::string* value, std::string* error, bool required)
{
    // A null member counts as absent. An absent optional one returns true with *value untouched,
    // so a caller sets its default first, as readgame does with STARTFEN.
    auto it = request.find(name);
    if (it == request.end() || it->is_null()) {
        if (required)
            *error = std::string("the request has no \"") + name + "\"";
        return !required;
    }
    if (!it->is_string()) {
        *error = std::string("\"") + name + "\" must be a string";
        return false;
    }
    *value = it->get<std::string>();
    return true;
}

// A tag value as PDN keeps it: on one line, so no control characters
// (the reader ends a value at its line).
bool tagvalue(const json& request, const char* name, std::string* value, std::string* error)
{
    if (!stringfield(request, name, value, error, false))
        return false;
    // Without the cast, a UTF-8 byte from 0x80 up would be negative where char is signed, and
    // would be refused as below 0x20.
    for (char c : *value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            *error = std::string("\"") + name + "\" must not hold a line break or another control character";
            return false;
        }
    return true;
}

// Plays "moves" and then "move", if there is one, from the position in "fen". On failure *game may
// already hold the moves before the bad one, so callers use it only on true.
bool readgame(const json& request, RequestGame* game, std::string* error)
{
    if (!request.is_object()) {
        *error = "the request must be a JSON object";
        return false;
    }
    std::string fen = STARTFEN;
    if (!stringfield(request, "fen", &fen, error, false))
        return false;
    Position p;
    int colour;
    std::string why;
    if (!parsefen(fen, &p, &colour, &why)) {
        *error = "bad FEN " + shown(fen) + ": " + why;
        return false;
    }
    game->record.start(p, colour);
    auto moves = request.find("moves");
    if (moves != request.end() && !moves->is_null() && !moves->is_array()) {
        *error = "\"moves\" must be a list of moves";
        return false;
    }
    std::vector<std::string> texts;
    if (moves != request.end() && moves->is_array())
        for (const json& m : *moves) {
            if (!m.is_string()) {
                *error = "\"moves\" must be a list of moves";
                return false;
            }
            texts.push_back(m.get<std::string>());
        }
    std::string extra;
    bool hasextra = request.contains("move");
    // Once the key is there it must hold a string: a null "move" is refused, while a null "fen" or
    // "moves" counts as absent.
    if (hasextra && !stringfield(request, "move", &extra, error, true))
        return false;
    if (hasextra)
        texts.push_back(extra);
    for (size_t i = 0; i < texts.size(); i++) {
        const Ply& now = game->record.now();
        // Looked at before each move, so the move that ends the game is accepted and one after it
        // is refused.
        if (!game->record.ending().empty()) {
            *error = "the game is over: " + game->record.ending();
            return false;
        }
        std::vector<Move> legal = squareorder(now.p, now.colour);
        int found = findmove(now.p, now.colour, legal, texts[i], &why);
        if (found < 0) {
            // A bad "move" gets the bare reason, a bad entry of "moves" its number from 1: with
            // three listed moves and a "move", i = 3 is the last, and a fault at i = 1 reads "move
            // 2: ...".
            bool last = hasextra && i + 1 == texts.size();
            *error = last ? why : "move " + std::to_string(i + 1) + ": " + why;
            return false;
        }
        // Taken before play() moves the record on, as the notation is worked out from the position
        // the move starts in. lastmove relies on its last entry belonging to the record's last
        // move.
        game->notation.push_back(movenotation(now.p, now.colour, legal[found]));
        game->record.play(legal[found]);
    }
    return true;
}

json squarelists(const std::vector<std::vector<int>>& paths)
{
    json list = json::array();
    for (const auto& path : paths)
        list.push_back(path);
    return list;
}

// The last move of the game, for the page to mark and animate: the squares
// it went by (as its notation names them) and those of the pieces it
// took; null at the start.
json lastmove(const RequestGame& game)
{
    if (game.record.moves.empty())
        return nullptr;
    // The last ply is the position now, so the one the move was made from is second from the end.
    const Ply& before = game.record.plies[game.record.plies.size() - 2];
    const Move& m = game.record.moves.back();
    std::vector<std::vector<int>> paths = movepaths(before.p, before.colour, m);
    const std::string& notation = game.notation.back();
    const char* separator = notation.find('x') != std::string::npos ? "x" : "-";
    // The first path stands when no candidate spells out the notation. Squares 9, 18 and 27 joined
    // with "x" give "9x18x27", which equals that notation but not "9x27".
    std::vector<int> path = paths.front();
    for (const auto& candidate : paths) {
        std::string text;
        for (int sq : candidate) {
            if (!text.empty())
                text += separator;
            text += std::to_string(sq);
        }
        if (text == notation)
            path = candidate;
    }
    // The mover's opponent loses what the move's masks clear of its pieces.
    uint32_t theirs = before.colour == BLACK ? (m.wm | m.wk) & (before.p.wm | before.p.wk)
                                             : (m.bm | m.bk) & (before.p.bm | before.p.bk);
    json captured = json::array();
    for (int b = 0; b < 32; b++)
        if (theirs & (uint32_t{1} << b))
            captured.push_back(squarenumber[b]);
    return {{"path", path}, {"captured", captured}};
}

// The tags of every game of a PDN text, for the page's chooser.
json gamelist(const std::vector<PdnGame>& games)
{
    json list = json::array();
    for (const PdnGame& g : games) {
        json tags = json::object();
        for (const auto& [name, value] : g.tags)
            tags[name] = value;
        list.push_back(tags);
    }
    return list;
}

}  // namespace

ApiAnswer gameanswer(const json& request)
{
    RequestGame game;
    std::string error;
    if (!readgame(request, &game, &error))
        return refusal(error);
    const Ply& now = game.record.now();
    json legal = json::array();
    for (const Move& m : squareorder(now.p, now.colour))
        legal.push_back(
            {{"move", movenotation(now.p, now.colour, m)}, {"paths", squarelists(movepaths(now.p, now.colour, m))}});
    // Empty while the game goes on. Once it is set, "legal" goes out empty even if the position
    // still has moves, in step with readgame, which refuses a move after the end.
    std::string ending = game.record.ending();
    ApiAnswer a;
    a.body = {{"start", formatfen(game.record.plies.front().p, game.record.plies.front().colour)},
              {"moves", game.notation},
              {"fen", formatfen(now.p, now.colour)},
              {"tomove", sidename(now.colour)},
              {"legal", ending.empty() ? legal : json::array()},
              {"over", !ending.empty()},
              {"result", game.record.result()},
              {"status", ending.empty() ? std::string(sidename(now.colour)) + " to move" : ending},
              {"last", lastmove(game)}};
    return a;
}

ApiAnswer pdnsave(const json& request)
{
    RequestGame game;
    std::string error;
    if (!readgame(request, &game, &error))
        return refusal(error);
    // Defaults for what the request leaves out; a member that is there replaces them, even with an
    // empty string.
    std::string black = "Black", white = "White", event;
    if (!tagvalue(request, "black", &black, &error) || !tagvalue(request, "white", &white, &error) ||
        !tagvalue(request, "event", &event, &error))
        return refusal(error);
    if (!event.empty())
        game.record.tags.settag("Event", event);
    ApiAnswer a;
    a.body = {{"pdn", formatpdn(game.record.pdn(black, white))}};
    return a;
}

ApiAnswer pdnload(const json& request)
{
    if (!request.is_object())
        return refusal("the request must be a JSON object");
    std::string text, error;
    if (!stringfield(request, "pdn", &text, &error, true))
        return refusal(error);
    long number = 1;
    if (request.contains("game")) {
        if (!request["game"].is_number_integer())
            return refusal("\"game\" must be a whole number");
        number = request["game"].get<long>();
    }
    std::vector<PdnGame> games;
    if (!parsepdn(text, &games, &error))
        return refusal("bad PDN: " + error);
    if (games.empty())
        return refusal("the PDN holds no game");
    // The number counts from 1 and the list from 0, so game 1 is games[0]; the range must be
    // checked before the index below.
    if (number < 1 || number > static_cast<long>(games.size()))
        return refusal("the PDN has no game " + std::to_string(number) + " (it holds " + std::to_string(games.size()) +
                       ")");
    const PdnGame& g = games[number - 1];
    Position start;
    int colour;
    std::vector<Move> moves;
    // Only the chosen game is replayed; of the others the answer gives just the tags, through
    // gamelist.
    if (!replaypdn(g, &start, &colour, &moves, &error))
        return refusal("bad PDN: " + error);
    json notation = json::array();
    // The moves are walked again on a copy: each one's notation needs the position before it, and
    // start must stay unchanged for the answer's "fen".
    Position p = start;
    int c = colour;
    for (const Move& m : moves) {
        notation.push_back(movenotation(p, c, m));
        domove(p, m);
        // Passes the turn: the xor turns 1 into 2 and 2 into 1.
        c ^= 3;
    }
    json tags = json::object();
    for (const auto& [name, value] : g.tags)
        tags[name] = value;
    ApiAnswer a;
    a.body = {{"fen", formatfen(start, colour)},
              {"moves", notation},
              {"tags", tags},
              {"games", games.size()},
              {"list", gamelist(games)}};
    return a;
}

bool readdeck(const std::string& path, std::vector<DeckOpening>* deck, std::string* error)
{
    std::vector<Opening> openings;
    if (!readopenings(path, &openings, error))
        return false;
    for (const Opening& o : openings) {
        DeckOpening d;
        d.name = o.name;
        d.fen = formatfen(o.position, o.colour);
        Opening check;
        std::string why;
        // A name that reads as moves doubles as the move list: "11-15 23-19" is split at the space
        // into two. For another name moves stays empty, and fen alone gives the position.
        if (openingfrommoves(o.name, &check, &why)) {
            std::istringstream words(o.name);
            for (std::string w; words >> w;)
                d.moves.push_back(w);
        }
        deck->push_back(d);
    }
    return true;
}

ApiAnswer openingsanswer(const std::vector<DeckOpening>& deck)
{
    json list = json::array();
    // Numbered from 1 in the deck's order, so deck[0] is opening 1.
    for (size_t i = 0; i < deck.size(); i++)
        list.push_back({{"number", i + 1}, {"name", deck[i].name}, {"moves", deck[i].moves}, {"fen", deck[i].fen}});
    ApiAnswer a;
    a.body = {{"openings", list}};
    return a;
}
