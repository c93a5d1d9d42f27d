/*
 * Turns what a user names, a FEN or a game in a PDN file, into a position and the side to move.
 * loadgame parses the whole file, picks one game and replays it into a start position and a move
 * list. readsetup tries the text as a FEN first, then plays that list forward as far as
 * pliesaftermove allows.
 */
#include "host/gamefile.h"

#include <algorithm>
#include <filesystem>

#include "files/fileopen.h"
#include "notation/fen.h"
#include "notation/shown.h"

namespace {

// PDN collections run to megabytes; anything far larger is not one.
constexpr size_t LARGESTFILE = 64u << 20;

}  // namespace

bool loadgame(const std::string& path, int number, FileGame* game, std::string* error)
{
    std::string text, why;
    if (!readwholefile(path, LARGESTFILE, &text, &why)) {
        *error = cannot("read", path, why);
        return false;
    }
    std::vector<PdnGame> games;
    if (!parsepdn(text, &games, &why)) {
        *error = shown(path, 200) + ", " + why;
        return false;
    }
    if (games.empty()) {
        *error = shown(path, 200) + " holds no game";
        return false;
    }
    // Checked before the subtraction below, since number counts from 1 and the vector from 0.
    if (number < 1 || number > static_cast<int>(games.size())) {
        *error = shown(path, 200) + " has " + std::to_string(games.size()) + (games.size() == 1 ? " game" : " games") +
                 ", not a game " + std::to_string(number);
        return false;
    }
    game->pdn = games[static_cast<size_t>(number - 1)];
    // The game's text runs on over the blanks behind it to the next game's first character, or to
    // the end of the file when only blanks are left.
    size_t stop = text.find_first_not_of(" \t\r\n", game->pdn.end);
    stop = stop == std::string::npos ? text.size() : stop;
    game->text = text.substr(game->pdn.begin, stop - game->pdn.begin);
    if (!replaypdn(game->pdn, &game->start, &game->colour, &game->moves, &why)) {
        *error = shown(path, 200) + " game " + std::to_string(number) + ", " + why;
        return false;
    }
    return true;
}

bool pliesaftermove(const FileGame& game, int movenumber, size_t* plies, std::string* error)
{
    // Move N is Black's ply and White's reply; a game that starts with White
    // to move opens with White's half of move 1.
    bool whitefirst = game.colour == WHITE;
    // With Black first, plies 0 and 1 are move 1; with White first, ply 0 alone is move 1 and
    // plies 1 and 2 are move 2.
    auto numberofply = [&](size_t k) { return static_cast<int>(whitefirst ? (k + 1) / 2 + 1 : k / 2 + 1); };
    size_t n = game.moves.size();
    int last = n == 0 ? 0 : numberofply(n - 1);
    if (movenumber < 1 || movenumber > last) {
        *error = "the game has " + std::to_string(last) + (last == 1 ? " move" : " moves") + ", not a move " +
                 std::to_string(movenumber);
        return false;
    }
    // Move 2 ends after 4 plies, or after 3 when White began. A game that stops on the first ply
    // of its last move has fewer, hence the min: 3 plies with Black first give 3, not 4.
    size_t through = 2 * static_cast<size_t>(movenumber) - (whitefirst ? 1 : 0);
    *plies = std::min(through, n);
    return true;
}

bool isfen(const std::string& text)
{
    Position p;
    int colour;
    std::string why;
    return parsefen(text, &p, &colour, &why);
}

bool readsetup(const std::string& text, int game, int after, Position* p, int* colour, std::string* error)
{
    // A FEN is a FEN even where a file has its name: a file named like one
    // is reached as ./NAME.
    std::error_code ec;
    bool fen = isfen(text);
    bool file = !fen && std::filesystem::exists(text, ec);
    if (!file) {
        std::string why;
        // A valid FEN with a game or move number still falls through to the error below.
        if (parsefen(text, p, colour, &why) && game == 1 && after == 0)
            return true;
        bool looksfen = text.find(':') != std::string::npos;
        if (looksfen && (game != 1 || after != 0))
            *error =
                std::string("--game and --after take a PDN file, not a FEN") +
                (fen && std::filesystem::exists(text, ec) ? " (the file of that name is ./" + shown(text, 200) + ")"
                                                          : "");
        else if (looksfen)
            *error = why;
        else
            *error = "no file " + shown(text, 200) + " and not a FEN: " + why;
        return false;
    }
    FileGame g;
    if (!loadgame(text, game, &g, error))
        return false;
    // Without a move number the whole game is played, giving its end position.
    size_t plies = g.moves.size();
    if (after > 0 && !pliesaftermove(g, after, &plies, error))
        return false;
    *p = g.start;
    *colour = g.colour;
    for (size_t i = 0; i < plies; i++) {
        domove(*p, g.moves[i]);
        *colour ^= 3;
    }
    return true;
}
