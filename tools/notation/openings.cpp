#include "notation/openings.h"

#include <sstream>

#include "board/legalmoves.h"
#include "files/fileopen.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "notation/pdn.h"
#include "notation/shown.h"

namespace {

// A deck is kilobytes; far more is not one.
constexpr size_t MAXDECKBYTES = 16u << 20;

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A PDN file opens with a tag: its first line that is neither blank nor a
// '#' comment starts with '['. A '[' anywhere else (in a comment, say)
// leaves a deck a deck.
bool lookslikepdn(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = trim(line);
        if (!line.empty() && line[0] != '#')
            return line[0] == '[';
    }
    return false;
}

// The text with its '#' comment lines left empty, so that the lines keep
// their numbers: what the PDN reader takes.
std::string withoutcomments(const std::string& text)
{
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        out += (trim(line).rfind('#', 0) == 0 ? "" : line) + "\n";
    return out;
}

// A game needs pieces of both sides to be played at all.
bool playable(const Opening& o, std::string* why)
{
    if ((o.position.bm | o.position.bk) == 0)
        *why = "black has no pieces";
    else if ((o.position.wm | o.position.wk) == 0)
        *why = "white has no pieces";
    else
        return true;
    return false;
}

bool readpdnopenings(const std::string& text, const std::string& path, std::vector<Opening>* openings,
                     std::string* error)
{
    std::vector<PdnGame> games;
    std::string why;
    if (!parsepdn(text, &games, &why)) {
        *error = shown(path, 200) + " " + why;
        return false;
    }
    for (size_t g = 0; g < games.size(); g++) {
        Position p;
        int colour;
        std::vector<Move> moves;
        if (!replaypdn(games[g], &p, &colour, &moves, &why)) {
            *error = shown(path, 200) + " game " + std::to_string(g + 1) + ": " + why;
            return false;
        }
        for (const Move& m : moves) {
            domove(p, m);
            colour ^= 3;
        }
        std::string name = games[g].tag("Event");
        Opening o{name.empty() ? formatfen(p, colour) : name, p, colour};
        if (!playable(o, &why)) {
            *error = shown(path, 200) + " game " + std::to_string(g + 1) + ": " + why;
            return false;
        }
        openings->push_back(o);
    }
    return true;
}

}  // namespace

bool openingfrommoves(const std::string& line, Opening* opening, std::string* error)
{
    Position p;
    int colour;
    parsefen(STARTFEN, &p, &colour, error);
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        Move list[MAXMOVES];
        int n = legalmoves(p, colour, list);
        int i = findmove(p, colour, std::vector<Move>(list, list + n), word, error);
        if (i < 0)
            return false;
        domove(p, list[i]);
        colour ^= 3;
    }
    *opening = {line, p, colour};
    return true;
}

bool readopenings(const std::string& path, std::vector<Opening>* openings, std::string* error)
{
    // Decks of openings are kilobytes; /dev/zero or a FIFO is refused.
    std::string text;
    std::string why;
    if (!readwholefile(path, MAXDECKBYTES, &text, &why)) {
        *error = cannot("read", path, why);
        return false;
    }
    openings->clear();
    if (lookslikepdn(text))
        return readpdnopenings(withoutcomments(text), path, openings, error);
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        Opening o;
        std::string fault;
        bool ok = line.find(':') != std::string::npos
                      ? parsefen(line, &o.position, &o.colour, &fault) && (o.name = line, true)
                      : openingfrommoves(line, &o, &fault);
        ok = ok && playable(o, &fault);
        if (!ok) {
            *error = shown(path, 200) + " line " + std::to_string(number) + ": " + fault;
            return false;
        }
        openings->push_back(o);
    }
    if (openings->empty()) {
        *error = shown(path, 200) + " holds no openings";
        return false;
    }
    return true;
}
