/*
 * Checks PDN draughts text from both ends: games are written with formatpdn, read with parsepdn
 * and replayed with replaypdn, and the results are compared at each stage. One test pushes random
 * games through the whole chain; the others pin one stage with small tables of cases. parsepdn is
 * expected to check only the shape of the text, while legality comes out in replaypdn, which
 * starts from the FEN tag or the initial position. On failure both functions must keep what they
 * had completed before the fault, so the tables record that count next to the message.
 */
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <sstream>

#include "board/legalmoves.h"
#include "notation/fen.h"
#include "notation/pdn.h"
#include "support/positions.h"

namespace {

// One game as ground truth. The moves are in playing order, the first made by colour and the rest
// alternating, so the side of a given ply is not stored and has to be worked out by toggling from
// colour.
struct Played {
    Position start;
    int colour;
    std::vector<Move> moves;
};

// Random legal moves from start until the game ends or plies run out.
Played playout(std::mt19937& rng, const Position& start, int colour, int plies)
{
    Played game{start, colour, {}};
    Position p = start;
    for (int ply = 0; ply < plies; ply++) {
        Move list[MAXMOVES];
        int n = legalmoves(p, colour, list);
        // Leaving here also keeps the modulo below from dividing by zero when the side to move has
        // no move.
        if (n == 0)
            break;
        // Taking the remainder of the raw mt19937 output keeps the games the same on every
        // standard library, which uniform_int_distribution would not promise. The slight bias
        // towards early moves does not matter here.
        Move m = list[rng() % n];
        game.moves.push_back(m);
        domove(p, m);
        // BLACK and WHITE differ in exactly the bits of 3, so the exclusive or turns each into the
        // other. Other values for the colours would break this toggle and the one in the round
        // trip test.
        colour ^= 3;
    }
    return game;
}

// Indexed by g % 8 both when writing and when checking, so the length and that divisor must change
// together. The marker is chosen by game number and has nothing to do with how the game ended.
const char* const MARKERS[] = {"1-0", "0-1", "1/2-1/2", "*", "2-0", "0-2", "1-1", "0-0"};

// Splits at newlines and drops them. Blank lines come back as empty strings, so callers must test
// for empty before looking at a first or last character; a newline at the very end adds no extra
// line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

}  // namespace

// Games from random play, written one after another into one file, read
// back and replayed: every game keeps its start, side to move, moves, tags
// and marker. The games start from the initial position, from the initial
// layout with White to move, and from sparse boards with kings on either
// side to move.
TEST(PdnRoundTrip, RandomGamesSurviveWritingAndReading)
{
    // One generator with a fixed seed feeds all the playouts in turn, so adding, removing or
    // reordering a group below changes each game played after it, and with them the counts checked
    // further down.
    std::mt19937 rng(7);
    std::vector<Played> played;
    for (int g = 0; g < 60; g++)
        played.push_back(playout(rng, startposition(), BLACK, 200));
    for (int g = 0; g < 20; g++)
        played.push_back(playout(rng, startposition(), WHITE, 200));
    for (const Sample& s : randomsparse(8, 40, 8))
        played.push_back(playout(rng, s.position, s.colour, 80));
    // Openings from random play, continued with White to move.
    for (const Sample& s : randomgames(9, 20, 31))
        if (s.colour == WHITE && std::popcount(s.position.bm | s.position.bk) < 12)
            played.push_back(playout(rng, s.position, s.colour, 120));

    // Counted from the moves themselves, so that a change of seed or generator cannot quietly
    // leave the round trip with nothing but simple steps.
    int multijumps = 0, crownings = 0, whitestarts = 0;
    std::string file;
    std::vector<PdnGame> written;
    for (size_t g = 0; g < played.size(); g++) {
        const Played& p = played[g];
        int colour = p.colour;
        for (const Move& m : p.moves) {
            // A move carries one bit mask for each kind of piece, and bits in the opponent's masks
            // are the pieces it captures. Two or more of them make a multiple jump.
            uint32_t taken = colour == BLACK ? m.wm | m.wk : m.bm | m.bk;
            multijumps += std::popcount(taken) >= 2;
            // A crowning touches both the man mask and the king mask of the mover's own colour,
            // since a man disappears and a king appears. An ordinary move touches only one of the
            // two.
            crownings += colour == BLACK ? m.bm && m.bk : m.wm && m.wk;
            colour ^= 3;
        }
        whitestarts += p.colour == WHITE;
        PdnGame game;
        // Games 0, 7, 14 and so on get a title with quotes and backslashes. It ends in a
        // backslash, which would swallow the closing quote if the writer did not escape it.
        game.settag("Event", g % 7 ? "Game " + std::to_string(g) : "say \"hi\" to C:\\games\\");
        game.settag("Round", std::to_string(g));
        setmoves(&game, p.start, p.colour, p.moves);
        game.result = MARKERS[g % 8];
        written.push_back(game);
        file += formatpdn(game);
    }
    // The corpus must exercise what is hardest to write and read back.
    EXPECT_GT(multijumps, 20);
    EXPECT_GT(crownings, 20);
    // The second group of playouts already gives 20 games with White to start, so passing 20 takes
    // at least one from the sparse or continued positions.
    EXPECT_GT(whitestarts, 20);

    for (const std::string& line : lines(file)) {
        ASSERT_LE(line.size(), 80u) << line;
        // Tag lines may end in any character and are left out. The test for empty must come first,
        // because back() on an empty string is undefined.
        if (!line.empty() && line[0] != '[') {
            ASSERT_NE(line.back(), '.') << "a move number apart from its move: " << line;
        }
    }

    std::vector<PdnGame> read;
    std::string error;
    ASSERT_TRUE(parsepdn(file, &read, &error)) << error;
    // This has to stop the test and not just record a failure, as the loop below indexes read by
    // the positions of played.
    ASSERT_EQ(read.size(), played.size());
    for (size_t g = 0; g < played.size(); g++) {
        EXPECT_EQ(read[g].tags, written[g].tags) << g;
        EXPECT_EQ(read[g].moves, written[g].moves) << g;
        EXPECT_EQ(read[g].result, MARKERS[g % 8]) << g;
        Position start;
        int colour;
        std::vector<Move> moves;
        // Replaying turns the notation back into moves on a board, so it shows that each written
        // text picks out the same move and not merely that the strings survived.
        ASSERT_TRUE(replaypdn(read[g], &start, &colour, &moves, &error)) << g << ": " << error;
        EXPECT_TRUE(sameposition(start, played[g].start)) << g;
        EXPECT_EQ(colour, played[g].colour) << g;
        ASSERT_EQ(moves.size(), played[g].moves.size()) << g;
        for (size_t i = 0; i < moves.size(); i++)
            ASSERT_TRUE(samemove(moves[i], played[g].moves[i])) << "game " << g << " ply " << i;
    }
}

// The number stands before Black's move only, and a game that White starts opens with "1..." and
// goes on with "2." for Black's reply. The side to start is taken from the FEN tag. Quotes and
// backslashes in values are escaped, a blank line parts tags from moves, and a game without moves
// is just its marker.
TEST(PdnWrite, NumbersMovesAndQuotesTags)
{
    struct Case {
        PdnGame game;
        const char* text;
    } cases[] = {
        {{{}, {"11-15", "23-19", "8-11"}, "*"}, "1. 11-15 23-19 2. 8-11 *\n\n"},
        {{{{"Event", "Club \"open\" C:\\games"}, {"SetUp", "1"}, {"FEN", "W:W21-32:B1-12"}},
          {"22-18", "11-15", "18x11", "8x15"},
          "0-1"},
         "[Event \"Club \\\"open\\\" C:\\\\games\"]\n[SetUp \"1\"]\n[FEN \"W:W21-32:B1-12\"]\n\n"
         "1... 22-18 2. 11-15 18x11 3. 8x15 0-1\n\n"},
        {{{{"Result", "1-0"}}, {}, "1-0"}, "[Result \"1-0\"]\n\n1-0\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatpdn(c.game), c.text);
}

// The initial position counts as the default start only with Black to move. The same layout with
// White to move needs SetUp and FEN just as a sparse board does.
TEST(PdnRecord, TagsTheStartOnlyWhenItIsNotTheInitialPosition)
{
    Position start = startposition();
    Position sparse;
    int colour;
    std::string error;
    // The text is already in the form the writer produces, with the same order of squares, so the
    // FEN tag can be compared with this very string below.
    ASSERT_TRUE(parsefen("B:WK10,18:B14,K26", &sparse, &colour, &error)) << error;
    struct Case {
        Position start;
        int colour;
        const char* fen;  // "" for none
    } cases[] = {
        {start, BLACK, ""},
        {start, WHITE, "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12"},
        {sparse, BLACK, "B:WK10,18:B14,K26"},
    };
    for (const Case& c : cases) {
        // A record that had a start of its own keeps its other tags in place.
        PdnGame game;
        // SetUp and FEN sit between two other tags on purpose: if setmoves appended new ones
        // instead of reusing their place, Site would no longer be last.
        game.tags = {{"Event", "e"}, {"SetUp", "1"}, {"FEN", "W:W5:B1"}, {"Site", "s"}};
        setmoves(&game, c.start, c.colour, {});
        // tag() gives an empty string for a tag that is absent, so a case with no FEN expects ""
        // here and the size check below proves the tag was really removed.
        EXPECT_EQ(game.tag("FEN"), c.fen);
        EXPECT_EQ(game.tag("SetUp"), *c.fen ? "1" : "");
        EXPECT_EQ(game.tags.front().first, "Event");
        EXPECT_EQ(game.tags.back().first, "Site");
        EXPECT_EQ(game.tags.size(), *c.fen ? 4u : 2u);
    }
}

// A hand-written file with everything the reader must step over; the moves
// it keeps must also replay as a legal game.
TEST(PdnRead, SkipsCommentsVariationsNagsAndMoveNumbers)
{
    // Opens with a UTF-8 byte order mark. The traps are brackets that must not count: a '(' inside
    // braces, a ')' and a '{' after a semicolon, and a ')' in a comment within a nested variation.
    // Move numbers also appear glued to moves, repeated and alone, and the second game follows a
    // marker with no tags at all.
    const char* text = "\xEF\xBB\xBF"
                       "[Event \"Club night\"]\n"
                       "[Date \"2024.03.09\"]\n"
                       "[Result \"1-0\"]\n"
                       "\n"
                       "{An opening; (not a variation}\n"
                       "1. 11-15 23-19 2. 8-11 22-17 ; a comment ) to the end of the line {\n"
                       "3. 9-13 (3. 4-8 {also good} 17-14 (3... 25-22 $2 {nested ) comment}) 10x17 21x14)\n"
                       "3... 17-14!? $14 4. 10x17 21x14 ?? 4...\n"
                       "; a lone number is harmless\n"
                       "(4... 6-9 (5. 1-6)) 5.15-18!! 5...26-22 1-0\n"
                       "\n"
                       "1.11-15 24-20 2. 8-11 28-24 2-0 {after the marker}\n"
                       "[Event \"set up\"] [SetUp \"1\"] [FEN \"W:W21-32:B1-12\"]\n"
                       "1...22-18 2.11-15 18x11 3.8X15 * ; done\n";
    std::vector<PdnGame> games;
    std::string error;
    ASSERT_TRUE(parsepdn(text, &games, &error)) << error;
    ASSERT_EQ(games.size(), 3u);
    using Tags = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(games[0].tags, (Tags{{"Event", "Club night"}, {"Date", "2024.03.09"}, {"Result", "1-0"}}));
    // Only the main line remains: moves in variations are gone at any depth, and marks such as
    // "!?" and "!!" are cut from the moves they follow.
    EXPECT_EQ(games[0].moves, (std::vector<std::string>{"11-15", "23-19", "8-11", "22-17", "9-13", "17-14", "10x17",
                                                        "21x14", "15-18", "26-22"}));
    EXPECT_EQ(games[0].result, "1-0");
    EXPECT_TRUE(games[1].tags.empty());
    EXPECT_EQ(games[1].moves, (std::vector<std::string>{"11-15", "24-20", "8-11", "28-24"}));
    EXPECT_EQ(games[1].result, "2-0");
    EXPECT_EQ(games[2].tag("FEN"), "W:W21-32:B1-12");
    // The capital X is kept as written, and the replay below must accept it.
    EXPECT_EQ(games[2].moves, (std::vector<std::string>{"22-18", "11-15", "18x11", "8X15"}));
    EXPECT_EQ(games[2].result, "*");
    for (const PdnGame& game : games) {
        Position start;
        int colour;
        std::vector<Move> moves;
        EXPECT_TRUE(replaypdn(game, &start, &colour, &moves, &error)) << error;
        EXPECT_EQ(moves.size(), game.moves.size());
    }
}

// Without a marker a game ends at the next tag or at the end of the text,
// its Result tag standing in for the marker when it holds one.
TEST(PdnRead, GamesWithoutAMarkerEndAtTheNextTagOrTheEnd)
{
    // Tags that follow tags with no move between them belong to one game, which is why the second
    // case gives a single result. "won" is no marker, so it yields "*". The word 1-1 is read as a
    // result and not as a move, and a variation, NAG or move number after the last marker does not
    // open another game.
    struct Case {
        const char* text;
        std::vector<std::string> results;
        std::vector<size_t> movecounts;
    } cases[] = {
        {"[Result \"0-1\"]\n1. 11-15 23-19\n[Event \"b\"]\n1. 9-14 *", {"0-1", "*"}, {2, 1}},
        {"[Result \"0-1\"]\n[Event \"b\"]\n1. 9-14", {"0-1"}, {1}},
        {"1. 11-15 23-19", {"*"}, {2}},
        {"[Result \"1/2-1/2\"]\n", {"1/2-1/2"}, {0}},
        {"[Result \"won\"] 11-15", {"*"}, {1}},
        {"11-15 1-0 {after} ; more\n(22-18) $3 7.", {"1-0"}, {1}},
        {"11-15 1-1 22-18 0-0", {"1-1", "0-0"}, {1, 1}},
        {"{nothing but a comment}\n", {}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<PdnGame> games;
        std::string error;
        ASSERT_TRUE(parsepdn(c.text, &games, &error)) << c.text << ": " << error;
        std::vector<std::string> results;
        std::vector<size_t> counts;
        for (const PdnGame& g : games) {
            results.push_back(g.result);
            counts.push_back(g.moves.size());
        }
        EXPECT_EQ(results, c.results) << c.text;
        EXPECT_EQ(counts, c.movecounts) << c.text;
    }
}

// Lines and columns count from 1, a tab is one column and "\r\n" ends one line. The place is where
// the faulty item starts: in "11-15 (23-19 (22-18 9-14" the inner '(' at column 14 is reported,
// since it is the innermost one left open, while in "1. 11x33" column 7 points at the square and
// not at the move.
TEST(PdnRead, RefusesMalformedTextWithItsPlace)
{
    struct Case {
        const char* text;
        const char* error;
        size_t before;  // games read before the fault
    } cases[] = {
        {"[Event \"x", "line 1, column 8: unterminated value of tag Event", 0},
        {"[Event \"x\n11-15 *", "line 1, column 8: unterminated value of tag Event", 0},
        {"[Event \"x\\", "line 1, column 8: unterminated value of tag Event", 0},
        {"[Event x]", "line 1, column 8: tag Event has no quoted value", 0},
        {"[Event]", "line 1, column 7: tag Event has no quoted value", 0},
        {"[ \"x\"]", "line 1, column 3: expected a tag name after '['", 0},
        {"[Event \"x\" 11-15 *", "line 1, column 12: expected ']' to close tag Event", 0},
        {"11-15 {never closed", "line 1, column 7: unterminated comment", 0},
        {"11-15 ) 23-19", "line 1, column 7: ')' without '('", 0},
        {"11-15 (23-19 (22-18) 9-14", "line 1, column 7: unterminated variation", 0},
        {"11-15 (23-19 (22-18 9-14", "line 1, column 14: unterminated variation", 0},
        {"11-15 (23-19 {unclosed) 9-14", "line 1, column 14: unterminated comment", 0},
        {"11-15 11/15", "line 1, column 7: '11/15' is not a move, a move number, a NAG or a result", 0},
        {"1. e4", "line 1, column 4: 'e4' is not a move, a move number, a NAG or a result", 0},
        {"12.e4", "line 1, column 4: 'e4' is not a move, a move number, a NAG or a result", 0},
        {"12 11-15", "line 1, column 1: '12' is not a move, a move number, a NAG or a result", 0},
        {"11-15- *", "line 1, column 1: '11-15-' is not a move, a move number, a NAG or a result", 0},
        {"11-15!x", "line 1, column 1: '11-15!x' is not a move, a move number, a NAG or a result", 0},
        {"33-34", "line 1, column 1: square 33 is outside 1..32", 0},
        {"1. 11x33", "line 1, column 7: square 33 is outside 1..32", 0},
        {"4.0-15", "line 1, column 3: square 0 is outside 1..32", 0},
        {"9-14 15-100000000000000000000", "line 1, column 9: square 100000000000000000000 is outside 1..32", 0},
        {"11-15 $ 23-19", "line 1, column 7: '$' without a number", 0},
        {"11-15 } *", "line 1, column 7: unexpected '}'", 0},
        {"[Event \"a\"]\n\n1. 11-15 23-19 *\n\n[Event \"b\"]\n1. 11-15 e4 *",
         "line 6, column 10: 'e4' is not a move, a move number, a NAG or a result", 1},
        {"11-15 *\r\n22-18 1-0\r\n  (9-14", "line 3, column 3: unterminated variation", 2},
        {"\tx", "line 1, column 2: 'x' is not a move, a move number, a NAG or a result", 0},
    };
    for (const Case& c : cases) {
        std::vector<PdnGame> games{PdnGame{}};  // stale contents must go
        std::string error;
        EXPECT_FALSE(parsepdn(c.text, &games, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // The games finished before the fault stay in the list, without the one being read, so a
        // failed call may still return games.
        EXPECT_EQ(games.size(), c.before) << c.text;
    }
}

// The number in the message comes from the ply and the side that started. After five moves from
// the initial position the sixth is White's third, hence "3..."; when White starts, its first move
// is "1..." and its second already "2...".
TEST(PdnReplay, RefusesAnIllegalMoveNamingIt)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> tags;
        std::vector<std::string> moves;
        const char* error;
        size_t replayed;  // the moves before the fault
    } cases[] = {
        {{}, {"11-15", "22-17", "11-16"}, "move 2. 11-16: no black piece on square 11", 2},
        {{}, {"11-15", "22-18", "9-14"}, "move 2. 9-14: a capture is compulsory, and 9-14 is none of them: 15x22", 2},
        {{}, {"11-15", "24-19", "15x24", "28x19", "8-11", "27x18"}, "move 3... 27x18: 27x18 is not a legal move", 5},
        // White moves first: its moves carry "N...".
        {{{"SetUp", "1"}, {"FEN", "W:W21-32:B1-12"}},
         {"22-18", "9-13", "13-9"},
         "move 2... 13-9: no white piece on square 13",
         2},
        // A FEN without SetUp still gives the start; SetUp "0" sets it aside.
        {{{"FEN", "W:W21-32:B1-12"}}, {"11-15"}, "move 1... 11-15: no white piece on square 11", 0},
        {{{"SetUp", "0"}, {"FEN", "W:W21-32:B1-12"}}, {"22-18"}, "move 1. 22-18: no black piece on square 22", 0},
        {{{"FEN", "B:W6,7,14,15:B2"}}, {"2x18"}, "move 1. 2x18: ambiguous: 2x11x18 or 2x9x18; give the full path", 0},
        {{{"FEN", "B:W18:BK14"}}, {"14x23", "18-14"}, "move 1... 18-14: the game is over, white has no move", 1},
        {{{"FEN", "B:W33:B1"}}, {"1-5"}, "FEN tag: square 33 is outside 1..32", 0},
    };
    for (const Case& c : cases) {
        PdnGame game;
        game.tags = c.tags;
        game.moves = c.moves;
        Position start;
        int colour;
        std::vector<Move> moves;
        std::string error;
        EXPECT_FALSE(replaypdn(game, &start, &colour, &moves, &error)) << c.error;
        EXPECT_EQ(error, c.error);
        // The list keeps the legal moves up to the fault, and stays empty when the FEN tag itself
        // is refused.
        EXPECT_EQ(moves.size(), c.replayed) << c.error;
    }
}

// What a text may build is bounded, whatever its size: a file of empty
// games, of moves or of tags ends with a reason instead of gigabytes, and a
// reason quotes a word of any length on one short line.
TEST(PdnRead, BoundsWhatATextBuildsAndQuotesItShort)
{
    std::string manymoves;
    // 5001 moves are one more than the limit. A man could not step back like this, but parsepdn
    // does not play the moves, so the count is what stops it.
    for (int i = 0; i < 5001; i++)
        manymoves += i % 2 ? "15-11 " : "11-15 ";
    std::string manytags;
    for (int i = 0; i < 101; i++)
        manytags += "[Tag" + std::to_string(i) + " \"v\"]\n";
    struct Case {
        std::string text;
        const char* error;
        size_t before;
    } cases[] = {
        {std::string(2000000, '*')
             .replace(1, std::string::npos,
                      [] {
                          // The result is one '*' followed by a million " *", and each marker by
                          // itself makes a game without moves. This reaches the limit on games
                          // with about two megabytes of text.
                          std::string s;
                          for (int i = 0; i < 1000000; i++)
                              s += " *";
                          return s;
                      }()),
         "more than 200000 games", 200000},
        {manymoves + "*", "more than 5000 moves in a game", 0},
        {manytags + "11-15 *", "more than 100 tags", 0},
        {"9-14 15-" + std::string(1000000, '7'), "square 7777777777777777777777777777777777777777... is outside 1..32",
         0},
        {"[" + std::string(100000, 'N') + " x]", "tag NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN... has no quoted value",
         0},
    };
    for (const Case& c : cases) {
        std::vector<PdnGame> games;
        std::string error;
        EXPECT_FALSE(parsepdn(c.text, &games, &error)) << c.error;
        // Searched for as a part because the message begins with a line and column. The printed
        // text is cut so that a failure to shorten the quote does not flood the test output.
        EXPECT_NE(error.find(c.error), std::string::npos) << error.substr(0, 200);
        EXPECT_LT(error.size(), 200u);
        EXPECT_EQ(games.size(), c.before) << c.error;
    }
}

// Each game knows where it lies in its text: the span alone reads back as
// that game, and what lies between games is only space and comments.
TEST(Pdn, GamesKnowTheirPlaceInTheText)
{
    const std::string text = "{a file of three}\n[Event \"one\"]\n[Result \"1-0\"]\n\n1. 11-15 23-19 1-0\n\n"
                             "[Event \"two\"]\n1. 9-13 {no marker}\n"
                             "[Event \"three\"]\n\n1. 10-14 22-18 2. 14x23 *\n; the end\n";
    std::vector<PdnGame> games;
    std::string error;
    ASSERT_TRUE(parsepdn(text, &games, &error)) << error;
    ASSERT_EQ(games.size(), 3u);
    const char* starts[] = {"[Event \"one\"]", "[Event \"two\"]", "[Event \"three\"]"};
    const char* ends[] = {"23-19 1-0", "9-13", "14x23 *"};
    for (size_t i = 0; i < games.size(); i++) {
        ASSERT_LE(games[i].begin, games[i].end);
        // begin and end are byte offsets into the text, with end one past the last character of
        // the game.
        std::string span = text.substr(games[i].begin, games[i].end - games[i].begin);
        EXPECT_EQ(span.rfind(starts[i], 0), 0u) << span;
        // The second game has no marker, so its span must stop at its last move and leave out the
        // comment after it.
        EXPECT_TRUE(span.ends_with(ends[i])) << span;
        std::vector<PdnGame> alone;
        ASSERT_TRUE(parsepdn(span, &alone, &error)) << error;
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(alone[0].moves, games[i].moves);
        EXPECT_EQ(alone[0].tags, games[i].tags);
        if (i > 0) {
            // Spans come in text order and do not overlap, though they may touch.
            EXPECT_GE(games[i].begin, games[i - 1].end);
        }
    }
    // Without tags, the game starts at its first move number.
    ASSERT_TRUE(parsepdn("\n\n1. 11-15 *\n", &games, &error)) << error;
    EXPECT_EQ(games[0].begin, 2u);
    // The two newlines take offsets 0 and 1, and "1. 11-15 *" is ten characters from offset 2, so
    // the end is 12 and the final newline is outside.
    EXPECT_EQ(games[0].end, 12u);
}
