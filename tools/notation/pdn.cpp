/*
 * Reads PDN text into games, turns a game's written moves into board moves and back, and writes a
 * game out as text. parsepdn walks the text once through a shared Reader, which holds the offset,
 * line and column, and checks only the shape of each move. Whether a move is legal comes out in
 * replaypdn, which plays the game from its FEN tag or the standard start. In the other direction
 * setmoves fills the tags and moves from a position and a move list, and formatpdn then lays them
 * out. Fallible steps return false with a reason in error.
 */
#include "notation/pdn.h"
#include "notation/shown.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "board/legalmoves.h"
#include "notation/fen.h"
#include "notation/notation.h"

// A repeated tag name yields the first value, and a missing tag reads the same as an empty one.
std::string PdnGame::tag(const std::string& name) const
{
    for (const auto& [key, value] : tags)
        if (key == name)
            return value;
    return "";
}

// Replaces the first tag of that name in place, so the tags keep their order in the output; a new
// name goes last.
void PdnGame::settag(const std::string& name, const std::string& value)
{
    for (auto& [key, old] : tags) {
        if (key == name) {
            old = value;
            return;
        }
    }
    tags.emplace_back(name, value);
}

namespace {

constexpr size_t LINEWIDTH = 80;

// What one text may build: well above any real collection, well below what
// exhausts memory (a 64 MB file of "* " was 32 million empty games, 2.7 GB).
constexpr size_t MAXGAMES = 200000;
constexpr size_t MAXGAMEMOVES = 5000;
constexpr size_t MAXFILEMOVES = 4000000;
constexpr size_t MAXTAGS = 100;

// The whole string must match, so "1-0!" is no marker.
bool ismarker(const std::string& s)
{
    for (const char* m : {"1-0", "0-1", "1/2-1/2", "*", "2-0", "0-2", "1-1", "0-0"})
        if (s == m)
            return true;
    return false;
}

// The cast is needed because a char may be negative, and std::isdigit is undefined for negative
// values other than EOF.
bool isdigitchar(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool isspacechar(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Many files carry a FEN without SetUp; only an explicit "0" sets it aside.
bool hasfen(const PdnGame& game)
{
    return !game.tag("FEN").empty() && game.tag("SetUp") != "0";
}

// The marker of a game that ended without writing one.
std::string resultoftags(const PdnGame& game)
{
    std::string result = game.tag("Result");
    // A Result such as "Black wins" becomes "*", since formatpdn writes the result as a bare word
    // and parsepdn would refuse anything but a marker there.
    return ismarker(result) ? result : "*";
}

// "12." for Black's move, "12..." for White's, ply counted from the start.
std::string movenumber(size_t ply, int first)
{
    // With Black first, plies 0, 1, 2 give "1.", "1...", "2.". With White first, Black's half of
    // move 1 is absent, so they give "1...", "2.", "2...".
    size_t number = first == BLACK ? ply / 2 + 1 : (ply + 1) / 2 + 1;
    bool black = (ply % 2 == 0) == (first == BLACK);
    return std::to_string(number) + (black ? "." : "...");
}

// The text being read, with the line and column of the next character.
struct Reader {
    // A reference, so the text must outlive the reader.
    const std::string& text;
    std::string* error;
    size_t at = 0;
    int line = 1, column = 1;

    bool done() const { return at >= text.size(); }
    char peek() const { return text[at]; }
    // Call this and peek only while done() is false. Columns count bytes, not characters.
    void advance()
    {
        if (text[at] == '\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
        at++;
    }
    // Returns false in every case, so that a caller can report and give up in one return
    // statement.
    bool fail(int l, int c, const std::string& reason)
    {
        *error = "line " + std::to_string(l) + ", column " + std::to_string(c) + ": " + reason;
        return false;
    }
};

void skipspace(Reader& r)
{
    while (!r.done() && isspacechar(r.peek()))
        r.advance();
}

// Stops on the newline and leaves it to the caller, so that advance still counts the line.
void skipline(Reader& r)
{
    while (!r.done() && r.peek() != '\n')
        r.advance();
}

// From '{' to its '}'; braces do not nest.
bool skipcomment(Reader& r)
{
    int line = r.line, column = r.column;
    r.advance();
    while (!r.done() && r.peek() != '}')
        r.advance();
    if (r.done())
        return r.fail(line, column, "unterminated comment");
    r.advance();
    return true;
}

// From '(' to its matching ')'. Its moves are not read, but its comments
// are, so that a ')' inside one does not close it.
bool skipvariation(Reader& r)
{
    std::vector<std::pair<int, int>> open;  // where each unclosed '(' is
    // The reader must stand on '(' at entry: the first pass then fills open, and open.back()
    // exists whenever the text runs out. The fault is reported at the innermost unclosed '('.
    while (true) {
        if (r.done())
            return r.fail(open.back().first, open.back().second, "unterminated variation");
        char c = r.peek();
        if (c == '(') {
            open.emplace_back(r.line, r.column);
            r.advance();
        } else if (c == ')') {
            open.pop_back();
            r.advance();
            if (open.empty())
                return true;
        } else if (c == '{') {
            if (!skipcomment(r))
                return false;
        } else if (c == ';') {
            skipline(r);
        } else {
            r.advance();
        }
    }
}

// [Name "value"], with \\ and \" inside the value.
bool readtag(Reader& r, PdnGame* game)
{
    r.advance();
    skipspace(r);
    std::string name;
    while (!r.done() && (std::isalnum(static_cast<unsigned char>(r.peek())) || r.peek() == '_')) {
        name += r.peek();
        r.advance();
    }
    if (name.empty())
        return r.fail(r.line, r.column, "expected a tag name after '['");
    skipspace(r);
    if (r.done() || r.peek() != '"')
        return r.fail(r.line, r.column, "tag " + shown(name) + " has no quoted value");
    int line = r.line, column = r.column;
    r.advance();
    std::string value;
    // A value ends on its own line: a lost quote would otherwise swallow the
    // rest of the file.
    while (true) {
        if (r.done() || r.peek() == '\n')
            return r.fail(line, column, "unterminated value of tag " + shown(name));
        char c = r.peek();
        r.advance();
        if (c == '"')
            break;
        // A backslash keeps the next character as it is, whichever it is, so \" does not end the
        // value. This undoes the escaping in formatpdn.
        if (c == '\\') {
            if (r.done() || r.peek() == '\n')
                return r.fail(line, column, "unterminated value of tag " + shown(name));
            c = r.peek();
            r.advance();
        }
        value += c;
    }
    skipspace(r);
    if (r.done() || r.peek() != ']')
        return r.fail(r.line, r.column, "expected ']' to close tag " + shown(name));
    r.advance();
    // Checked before the tag is stored, so 100 tags pass and the 101st fails, reported at its
    // opening quote.
    if (game->tags.size() >= MAXTAGS)
        return r.fail(line, column, "a game with more than " + std::to_string(MAXTAGS) + " tags");
    game->tags.emplace_back(name, value);
    return true;
}

// parsepdn needs a branch of its own for each of these characters. One added here alone would make
// readword return an empty word without advancing, and the loop there would never end.
bool isdelimiter(char c)
{
    return isspacechar(c) || std::string_view("{}()[];$\"").find(c) != std::string_view::npos;
}

enum class Word { SKIPPED, MOVE, MARKER };

// A word between delimiters: a move number, a move with an optional
// strength suffix, a result marker, or a move number run together with one
// of the others ("12.11-15"). Sets text to the move or the marker; a
// number or a lone suffix has nothing to keep.
bool readword(Reader& r, Word* kind, std::string* text)
{
    int line = r.line, column = r.column;
    std::string word;
    while (!r.done() && !isdelimiter(r.peek())) {
        word += r.peek();
        r.advance();
    }
    size_t i = 0;
    while (i < word.size() && isdigitchar(word[i]))
        i++;
    // Leading digits are a move number only when a dot follows. "12.11-15" leaves "11-15" with i
    // at 3, while "11-15" stops at '-' and goes back to 0 to be read whole.
    if (i > 0 && i < word.size() && word[i] == '.') {
        while (i < word.size() && word[i] == '.')
            i++;
    } else {
        i = 0;
    }
    std::string rest = word.substr(i);
    int restcolumn = column + static_cast<int>(i);
    *kind = Word::SKIPPED;
    // A suffix may stand apart from its move.
    if (rest.find_first_not_of("!?") == std::string::npos)
        return true;
    *text = rest;
    *kind = Word::MARKER;
    // Markers must be tested before squares: "1-1" would otherwise pass as a move, and "1-0" would
    // fail because square 0 is out of range.
    if (ismarker(rest))
        return true;
    *kind = Word::MOVE;
    std::string notmove = "'";
    notmove += shown(rest);
    notmove += "' is not a move, a move number, a NAG or a result";
    size_t j = 0;
    int squares = 0;
    while (true) {
        size_t start = j;
        int n = 0;
        while (j < rest.size() && isdigitchar(rest[j])) {
            if (j - start < 3)  // enough to see it is out of range, too few to overflow
                n = 10 * n + (rest[j] - '0');
            j++;
        }
        if (j == start)
            return r.fail(line, restcolumn, notmove);
        // The length test also refuses padded numbers such as "011". In "12.11-40" starting at
        // column 1, restcolumn is 4 and start is 3, so the error points at column 7, where "40"
        // begins.
        if (j - start > 2 || n < 1 || n > 32)
            return r.fail(line, restcolumn + static_cast<int>(start),
                          "square " + shown(rest.substr(start, j - start)) + " is outside 1..32");
        squares++;
        if (j < rest.size() && (rest[j] == '-' || rest[j] == 'x' || rest[j] == 'X')) {
            j++;
            continue;
        }
        break;
    }
    size_t end = j;
    while (j < rest.size() && (rest[j] == '!' || rest[j] == '?'))
        j++;
    // Refuses a lone number such as "11", and anything left after the suffix, as in "11-15!a".
    if (squares < 2 || j != rest.size())
        return r.fail(line, restcolumn, notmove);
    *text = rest.substr(0, end);
    return true;
}

}  // namespace

std::string formatpdn(const PdnGame& game)
{
    std::string out;
    for (const auto& [name, value] : game.tags) {
        out += '[' + name + " \"";
        for (char c : value) {
            if (c == '\\' || c == '"')
                out += '\\';
            out += c;
        }
        out += "\"]\n";
    }
    if (!game.tags.empty())
        out += '\n';
    int first = BLACK;
    if (hasfen(game)) {
        Position p;
        std::string error;
        // A FEN that cannot be read does not stop the writing; the moves are then numbered as if
        // Black began.
        if (!parsefen(game.tag("FEN"), &p, &first, &error))
            first = BLACK;
    }
    // A move number stays on the line of its move.
    std::string line;
    auto add = [&](const std::string& unit) {
        // The 1 is the joining space. A line of 74 characters still takes "22x15", making 80, but
        // one of 75 is written out first. A unit longer than the width gets a line to itself.
        if (!line.empty() && line.size() + 1 + unit.size() > LINEWIDTH) {
            out += line + '\n';
            line.clear();
        }
        if (!line.empty())
            line += ' ';
        line += unit;
    };
    for (size_t i = 0; i < game.moves.size(); i++) {
        // White's moves carry no number except at the very start, where "1... 22-18" shows that
        // White began.
        bool black = (i % 2 == 0) == (first == BLACK);
        if (black || i == 0)
            add(movenumber(i, first) + ' ' + game.moves[i]);
        else
            add(game.moves[i]);
    }
    add(game.result.empty() ? "*" : game.result);
    out += line + "\n\n";
    return out;
}

// Text without games succeeds with an empty list. On failure, games holds those finished before
// the fault.
bool parsepdn(const std::string& text, std::vector<PdnGame>* games, std::string* error)
{
    games->clear();
    Reader r{text, error};
    // Setting at directly leaves the column at 1, while the begin and end offsets still count
    // these three bytes.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)  // a byte-order mark is not part of the first line
        r.at = 3;
    PdnGame game;
    bool open = false;  // the game has tags or moves
    size_t moves = 0;
    auto toomany = [&](bool move, int line, int column) {
        std::string what = !move && games->size() >= MAXGAMES ? std::to_string(MAXGAMES) + " games"
                           : move && game.moves.size() >= MAXGAMEMOVES
                               ? std::to_string(MAXGAMEMOVES) + " moves in a game"
                           : move && moves >= MAXFILEMOVES ? std::to_string(MAXFILEMOVES) + " moves"
                                                           : "";
        // True means the limit is reached and the error is already set: fail returns false, hence
        // the negation. It runs before the new item is added, so the 5000th move of a game passes
        // and the 5001st does not.
        return !what.empty() && !r.fail(line, column, "more than " + what + ", more than a PDN file here may hold");
    };
    bool begun = false;  // the game's first word is read
    size_t last = 0;     // where the game's last word ends
    auto finish = [&](const std::string& result) {
        game.result = result;
        game.end = last;
        games->push_back(std::move(game));
        // A moved-from game has no dependable contents, so it is replaced before the next one is
        // collected.
        game = PdnGame();
        open = false;
        begun = false;
    };
    auto begin = [&](size_t at) {
        if (!begun)
            game.begin = at;
        begun = true;
    };
    while (!r.done()) {
        char c = r.peek();
        int line = r.line, column = r.column;
        if (isspacechar(c)) {
            r.advance();
        } else if (c == '[') {
            // A tag after moves starts a new game even when no marker closed the last one. Without
            // moves it joins the current game's tags.
            if (!game.moves.empty()) {
                if (toomany(false, line, column))
                    return false;
                finish(resultoftags(game));
            }
            begin(r.at);
            if (!readtag(r, &game))
                return false;
            open = true;
            last = r.at;
        } else if (c == '{') {
            if (!skipcomment(r))
                return false;
        } else if (c == ';') {
            skipline(r);
        } else if (c == '(') {
            if (!skipvariation(r))
                return false;
        } else if (c == ')') {
            return r.fail(line, column, "')' without '('");
        } else if (c == '$') {
            r.advance();
            if (r.done() || !isdigitchar(r.peek()))
                return r.fail(line, column, "'$' without a number");
            while (!r.done() && isdigitchar(r.peek()))
                r.advance();
        } else if (c == ']' || c == '}' || c == '"') {
            return r.fail(line, column, std::string("unexpected '") + c + "'");
        } else {
            Word kind;
            std::string word;
            size_t start = r.at;
            if (!readword(r, &kind, &word))
                return false;
            if (kind != Word::SKIPPED && toomany(kind == Word::MOVE, line, column))
                return false;
            // This and last must be set before finish, which stores both offsets; a game can
            // consist of a lone "*". A move number can begin a game but does not extend its end.
            begin(start);
            if (kind == Word::MOVE || kind == Word::MARKER)
                last = r.at;
            if (kind == Word::MOVE) {
                moves++;
                game.moves.push_back(word);
                open = true;
            } else if (kind == Word::MARKER) {
                finish(word);
            }
        }
    }
    // The last game may lack a marker. A trailing move number alone does not set open, so it makes
    // no game.
    if (open)
        finish(resultoftags(game));
    return true;
}

// On failure moves keeps the ones played before the bad one. start and colour describe the
// beginning of the game, not where it stopped.
bool replaypdn(const PdnGame& game, Position* start, int* colour, std::vector<Move>* moves, std::string* error)
{
    moves->clear();
    std::string why;
    if (!parsefen(hasfen(game) ? game.tag("FEN") : STARTFEN, start, colour, &why)) {
        *error = "FEN tag: " + why;
        return false;
    }
    Position p = *start;
    int side = *colour;
    for (size_t i = 0; i < game.moves.size(); i++) {
        Move list[MAXMOVES];
        int n = legalmoves(p, side, list);
        std::vector<Move> legal(list, list + n);
        // The number depends on who began, so it takes *colour and not side, which changes with
        // each ply.
        std::string label = "move " + movenumber(i, *colour) + " " + game.moves[i] + ": ";
        // Tested first because findmove, given an empty list, would blame the written move instead
        // of saying that the game had ended.
        if (n == 0) {
            *error = label + "the game is over, " + (side == BLACK ? "black" : "white") + " has no move";
            return false;
        }
        int k = findmove(p, side, legal, game.moves[i], &why);
        if (k < 0) {
            *error = label + why;
            return false;
        }
        moves->push_back(legal[k]);
        domove(p, legal[k]);
        // XOR with 3 swaps the two colours.
        side ^= 3;
    }
    return true;
}

// The moves must be playable in turn from start, as movenotation gives "?" for one it finds no
// path for. The game's result is left alone.
void setmoves(PdnGame* game, const Position& start, int colour, const std::vector<Move>& moves)
{
    Position initial;
    int black;
    std::string error;
    parsefen(STARTFEN, &initial, &black, &error);
    if (sameposition(start, initial) && colour == BLACK) {
        // Tags kept from a loaded game could still name another position, and replaypdn would then
        // start from it.
        std::erase_if(game->tags, [](const auto& t) { return t.first == "FEN" || t.first == "SetUp"; });
    } else {
        game->settag("SetUp", "1");
        game->settag("FEN", formatfen(start, colour));
    }
    game->moves.clear();
    Position p = start;
    for (const Move& m : moves) {
        // The notation is taken before domove, because it is worked out from the position in which
        // the move is made.
        game->moves.push_back(movenotation(p, colour, m));
        domove(p, m);
        colour ^= 3;
    }
}
