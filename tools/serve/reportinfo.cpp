#include "serve/reportinfo.h"

#include <cctype>
#include <cstdlib>

#include "notation/fen.h"
#include "notation/notation.h"

using nlohmann::json;

namespace {

// Beyond this the engine's values say the game is decided: a side without
// pieces or moves within the search.
constexpr int DECIDED = 1900;

// Reads the report's text from a place on: spaces, words, whole numbers.
struct Reader {
    const std::string& text;
    size_t at = 0;

    void spaces()
    {
        while (at < text.size() && text[at] == ' ')
            at++;
    }
    bool digit() const { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); }
    // A whole number, sign allowed.
    bool number(long* value)
    {
        size_t begin = at;
        if (at < text.size() && text[at] == '-')
            at++;
        if (!digit()) {
            at = begin;
            return false;
        }
        while (digit())
            at++;
        *value = std::strtol(text.c_str() + begin, nullptr, 10);
        return true;
    }
    bool literal(char c)
    {
        if (at < text.size() && text[at] == c) {
            at++;
            return true;
        }
        return false;
    }
    // Moves to just after key; false when the text holds none from here.
    bool find(const std::string& key)
    {
        size_t where = text.find(key, at);
        if (where == std::string::npos)
            return false;
        at = where + key.size();
        return true;
    }
    // The next move as the engine writes it ("18x 9", " 9-13") as "18x9";
    // "" at the end of the text.
    std::string nextmove()
    {
        for (; at < text.size(); at++) {
            size_t begin = at;
            long from, to;
            if (!digit() || !number(&from)) {
                at = begin;
                continue;
            }
            spaces();
            char separator = at < text.size() ? text[at] : '\0';
            if (separator != '-' && separator != 'x') {
                at--;
                continue;
            }
            at++;
            spaces();
            if (!number(&to))
                return "";
            return std::to_string(from) + separator + std::to_string(to);
        }
        return "";
    }
};

// The moves of text from fen, each as {"move", "fen"} with the position
// after it, until one the position does not have.
json replay(const std::string& text, const std::string& fen)
{
    json moves = json::array();
    Position p;
    int colour;
    std::string error;
    if (!parsefen(fen, &p, &colour, &error))
        return moves;
    Reader r{text};
    for (std::string move = r.nextmove(); !move.empty(); move = r.nextmove()) {
        std::vector<Move> legal = squareorder(p, colour);
        int found = findmove(p, colour, legal, move, &error);
        if (found < 0)
            break;
        std::string notation = movenotation(p, colour, legal[found]);
        domove(p, legal[found]);
        colour ^= 3;
        moves.push_back({{"move", notation}, {"fen", formatfen(p, colour)}});
    }
    return moves;
}

// +1 when white is to move in fen, -1 when black is: the factor that turns
// the mover's values into white's.
int whitesign(const std::string& fen)
{
    return !fen.empty() && fen[0] == 'W' ? 1 : -1;
}

std::string mover(const std::string& fen)
{
    return whitesign(fen) > 0 ? "white" : "black";
}

std::string other(const std::string& fen)
{
    return whitesign(fen) > 0 ? "black" : "white";
}

json searchinfo(const std::string& report, const std::string& fen)
{
    // "depth 15/36/18.1  time 0.17s  value=2  nodes 1630197  9858kN/s  db 0%
    // eval classic  pv 22-17  4- 8 ..."
    if (report.rfind("depth ", 0) != 0)
        return nullptr;
    Reader r{report, 6};
    long depth;
    if (!r.number(&depth) || !r.literal('/'))
        return nullptr;
    json info = {{"depth", depth}};
    long v, n;
    if (r.find(" value") && r.at < report.size()) {
        char bound = report[r.at++];
        if ((bound == '=' || bound == '<' || bound == '>') && r.number(&v)) {
            int sign = whitesign(fen);
            char whitebound = bound == '=' || sign > 0 ? bound : bound == '<' ? '>' : '<';
            info["value"] = v;
            info["bound"] = std::string(1, bound);
            info["white"] = sign * v;
            info["whitebound"] = std::string(1, whitebound);
            // A bound proves a win only on its own side of the value.
            bool wins = v > DECIDED && bound != '<', loses = v < -DECIDED && bound != '>';
            info["decided"] = wins ? mover(fen) + " wins" : loses ? other(fen) + " wins" : "";
        }
    }
    if (r.find(" nodes ") && r.number(&n))
        info["nodes"] = n;
    r.spaces();
    if (r.number(&n) && r.find("kN/s"))
        info["speed"] = n;
    if (r.find(" eval ")) {
        size_t end = report.find(' ', r.at);
        info["eval"] = report.substr(r.at, end == std::string::npos ? std::string::npos : end - r.at);
    }
    info["pv"] = r.find(" pv ") ? replay(report.substr(r.at), fen) : json::array();
    return info;
}

}  // namespace

json bookmoves(const std::string& line, const std::string& fen)
{
    // "book  11-15 v0 d16   11-16 v-2 d16", or "book move: 11-15 v 0 d 16"
    // when the book knows only the move it plays.
    json moves = json::array();
    int sign = whitesign(fen);
    Reader r{line};
    for (std::string move = r.nextmove(); !move.empty(); move = r.nextmove()) {
        long v, depth;
        r.spaces();
        if (!r.literal('v'))
            continue;
        r.spaces();
        if (!r.number(&v))
            continue;
        r.spaces();
        if (!r.literal('d'))
            continue;
        r.spaces();
        json played = replay(move, fen);
        if (!r.number(&depth) || played.empty())
            continue;
        moves.push_back({{"move", played[0]["move"]}, {"value", v}, {"white", sign * v}, {"depth", depth}});
    }
    return moves;
}

json reportinfo(const std::string& report, const std::string& fen)
{
    if (report.rfind("book", 0) == 0)
        return {{"book", bookmoves(report, fen)}};
    return searchinfo(report, fen);
}

std::string dbverdict(const std::string& result, const std::string& fen)
{
    if (result == "win")
        return mover(fen) + " wins";
    if (result == "loss")
        return other(fen) + " wins";
    if (result == "draw")
        return "draw";
    return "";
}
