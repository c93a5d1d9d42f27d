#include "serve/reportinfo.h"

#include <cctype>
#include <cstdlib>

#include "notation/fen.h"
#include "notation/notation.h"
#include "notation/pvline.h"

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
};

// The moves from p, each as {"move", "fen"} with the position after it.
json steps(Position p, int colour, const std::vector<Move>& moves)
{
    json list = json::array();
    for (const Move& m : moves) {
        std::string notation = movenotation(p, colour, m);
        domove(p, m);
        colour ^= 3;
        list.push_back({{"move", notation}, {"fen", formatfen(p, colour)}});
    }
    return list;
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
    Position p;
    int colour;
    std::string error;
    if (report.rfind("depth ", 0) != 0 || !parsefen(fen, &p, &colour, &error))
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
    info["pv"] = steps(p, colour, readpv(p, colour, report));
    return info;
}

}  // namespace

json bookmoves(const std::string& line, const std::string& fen)
{
    // "book  11-15 v0 d16   11-16 v-2 d16", or "book move: 11-15 v 0 d 16"
    // when the book knows only the move it plays.
    json moves = json::array();
    Position p;
    int colour;
    std::string error, text;
    if (!parsefen(fen, &p, &colour, &error))
        return moves;
    std::vector<Move> legal = squareorder(p, colour);
    int sign = whitesign(fen);
    Reader r{line};
    while (r.at < line.size()) {
        if (!r.digit() || !readmovetext(line, &r.at, &text)) {
            r.at++;
            continue;
        }
        long v, depth;
        int found = findmove(p, colour, legal, text, &error);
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
        if (r.number(&depth) && found >= 0)
            moves.push_back(
                {{"move", movenotation(p, colour, legal[found])}, {"value", v}, {"white", sign * v}, {"depth", depth}});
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
