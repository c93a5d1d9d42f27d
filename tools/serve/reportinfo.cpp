#include "serve/reportinfo.h"

#include <regex>

#include "notation/fen.h"
#include "notation/notation.h"

using nlohmann::json;

namespace {

// Beyond this the engine's values say the game is decided: a side without
// pieces or moves within the search.
constexpr int DECIDED = 1900;

// A move as the engine writes it ("18x 9", " 9-13"): its two squares.
const std::regex MOVETEXT(R"((\d+)\s*([-x])\s*(\d+))");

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
    for (std::sregex_iterator it(text.begin(), text.end(), MOVETEXT), end; it != end; ++it) {
        std::vector<Move> legal = squareorder(p, colour);
        int found = findmove(p, colour, legal, (*it)[1].str() + (*it)[2].str() + (*it)[3].str(), &error);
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

long number(const std::smatch& m, int group)
{
    return std::stol(m[group].str());
}

json searchinfo(const std::string& report, const std::string& fen)
{
    static const std::regex depth(R"(^depth (\d+)/)"), value(R"(value([=<>])(-?\d+))"), nodes(R"(nodes (\d+))"),
        speed(R"((\d+)kN/s)"), eval(R"(eval (\S+))"), pv(R"(pv (.*)$)");
    std::smatch m;
    if (!std::regex_search(report, m, depth))
        return nullptr;
    json info = {{"depth", number(m, 1)}};
    if (std::regex_search(report, m, value)) {
        long v = number(m, 2);
        std::string bound = m[1].str();
        int sign = whitesign(fen);
        std::string whitebound = bound == "=" || sign > 0 ? bound : bound == "<" ? ">" : "<";
        info["value"] = v;
        info["bound"] = bound;
        info["white"] = sign * v;
        info["whitebound"] = whitebound;
        // A bound proves a win only on its own side of the value.
        bool wins = v > DECIDED && bound != "<", loses = v < -DECIDED && bound != ">";
        info["decided"] = wins ? mover(fen) + " wins" : loses ? other(fen) + " wins" : "";
    }
    if (std::regex_search(report, m, nodes))
        info["nodes"] = std::stoull(m[1].str());
    if (std::regex_search(report, m, speed))
        info["speed"] = number(m, 1);
    if (std::regex_search(report, m, eval))
        info["eval"] = m[1].str();
    info["pv"] = std::regex_search(report, m, pv) ? replay(m[1].str(), fen) : json::array();
    return info;
}

}  // namespace

json bookmoves(const std::string& line, const std::string& fen)
{
    // "book  11-15 v0 d16   11-16 v-2 d16", or "book move: 11-15 v 0 d 16"
    // when the book knows only the move it plays.
    static const std::regex entry(R"((\d+\s*[-x]\s*\d+)\s+v\s*(-?\d+)\s+d\s*(-?\d+))");
    json moves = json::array();
    int sign = whitesign(fen);
    for (std::sregex_iterator it(line.begin(), line.end(), entry), end; it != end; ++it) {
        json played = replay((*it)[1].str(), fen);
        if (played.empty())
            continue;
        long v = std::stol((*it)[2].str());
        moves.push_back(
            {{"move", played[0]["move"]}, {"value", v}, {"white", sign * v}, {"depth", std::stol((*it)[3].str())}});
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
