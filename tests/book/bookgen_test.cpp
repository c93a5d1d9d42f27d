// Book generation: every move searched in every iteration, in the order of
// the values so far (the ordering scores at first), the stop rules of the
// three modes, the summary line and the diagram on standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/captures.h"
#include "board/historycounts.h"
#include "board/quietmoves.h"
#include "book/bookgen.h"
#include "bookfiles.h"
#include "support/positions.h"
#include "support/reference.h"

namespace {

// One "[move value] " entry, with the move kept as printed so that it can be compared with textof.
struct Searched {
    std::string move;
    int value;
};

struct Iteration {
    std::vector<Searched> moves;  // in the order searched
    std::string best;             // the summary's fields
    int counter = 0;
    int value = 0;
};

// What one bookgen call returned and printed. If the text cannot be parsed, the iterations read up
// to that point are kept and a test failure is recorded.
struct Output {
    int result = 0;
    std::string board, tomove;
    std::vector<Iteration> iterations;
};

// Lies outside the range from -2000 to 2000 that the searches here report, so an entry bookgen
// never wrote can be told from a real value.
constexpr int SENTINEL = -123456;

// An iteration's line of "[move value] " entries.
bool parseentries(const std::string& line, Iteration* it)
{
    // The move takes exactly five characters. In "[abcde -12] " the space is at 6, the value
    // starts at 7 and the bracket closes at 10, so the next entry starts at 12. An empty line
    // gives no entries and still succeeds, which a side without moves relies on.
    for (size_t at = 0; at < line.size();) {
        size_t close = line.find("] ", at);
        if (line[at] != '[' || close == std::string::npos || close < at + 8 || line[at + 6] != ' ')
            return false;
        size_t used = 0;
        int value = std::stoi(line.substr(at + 7, close - at - 7), &used);
        // std::stoi stops quietly at the first character that is no digit; comparing the length it
        // used rejects a value such as "12x".
        if (used != close - at - 7)
            return false;
        it->moves.push_back({line.substr(at + 1, 5), value});
        at = close + 2;
    }
    return true;
}

// A summary line: read its fields, then print them again in the summary's
// format, with or without the speed; the line must come out the same.
bool parsesummary(const std::string& line, Iteration* it)
{
    // The best move's text is five characters long, or empty when there is no move, so " depth "
    // can start at 5 or at 0 and nowhere else.
    size_t at = line.find(" depth ");
    if (at != 0 && at != 5)
        return false;
    it->best = line.substr(0, at);
    int maxply = 0, used = 0;
    double leafdepth = 0, seconds = 0, speed = 0, share = 0;
    unsigned long long nodes = 0;
    long long probes = 0;
    const char* rest = line.c_str() + at;
    // %n is not counted in sscanf's result, so six conversions can succeed although the "s" after
    // the time is missing. In that case used stays 0, which is why it is tested as well.
    if (std::sscanf(rest, " depth %d/%d/%lf nodes %llu value %d time %lfs %n", &it->counter, &maxply, &leafdepth,
                    &nodes, &it->value, &seconds, &used) < 6 ||
        used == 0)
        return false;
    rest += used;
    bool nospeed = rest[0] == '?';
    used = 0;
    // The "?" form converts nothing, so sscanf returns 0 whether or not the text matches. The
    // check of used below is what detects a mismatch there.
    if (nospeed ? std::sscanf(rest, "?kN/s%n", &used) < 0 : std::sscanf(rest, "%lfkN/s%n", &speed, &used) < 1)
        return false;
    if (used == 0 || std::sscanf(rest + used, " db %lld (%lf)", &probes, &share) < 2)
        return false;
    // Scanning ignores field widths, the number of decimals, the closing bracket and trailing
    // text. Printing the parsed fields again and comparing whole lines catches these: a speed of
    // 85, for example, must appear padded to four places.
    char again[1024];
    if (nospeed)
        std::snprintf(again, sizeof again, "%s depth %i/%i/%2.1f nodes %llu value %i time %3.2fs ?kN/s db %lld (%.1f)",
                      it->best.c_str(), it->counter, maxply, leafdepth, nodes, it->value, seconds, probes, share);
    else
        std::snprintf(again, sizeof again,
                      "%s depth %i/%i/%2.1f nodes %llu value %i time %3.2fs %4.0fkN/s db %lld (%.1f)", it->best.c_str(),
                      it->counter, maxply, leafdepth, nodes, it->value, seconds, speed, probes, share);
    return line == again;
}

// Calls bookgen and reads back what it printed.
Output bookgenrun(const Position& p, int colour, int mode, int maxdepth, double maxtime, int* values)
{
    TolmPosition position{p.bm, p.bk, p.wm, p.wk};
    ::testing::internal::CaptureStdout();
    Output run;
    run.result = bookgen(&position, colour, nullptr, values, mode, maxdepth, maxtime);
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(position.bm == p.bm && position.bk == p.bk && position.wm == p.wm && position.wk == p.wk)
        << "the position is unchanged";

    // The diagram: two line feeds and eight lines; then the side to move.
    size_t mark = out.find(" to move\n");
    // A side's name of five letters and the line feed before it need six characters ahead of the
    // mark.
    if (mark == std::string::npos || mark < 6) {
        ADD_FAILURE() << "no side to move in:\n" << out;
        return run;
    }
    // The line feed before the side's name separates the two parts and belongs to neither. " to
    // move" is eight characters long, so tomove ends just before its own line feed and the
    // iterations are read from mark + 9.
    size_t headline = out.rfind('\n', mark);
    run.board = out.substr(0, headline);
    run.tomove = out.substr(headline + 1, mark + 8 - headline - 1);
    std::vector<std::string> lines;
    std::stringstream rest(out.substr(mark + 9));
    for (std::string line; std::getline(rest, line);)
        lines.push_back(line);
    // Each iteration: a line feed, its entries, a line feed, the summary.
    if (lines.empty() || !lines[0].empty()) {
        ADD_FAILURE() << "no line feed before the first iteration:\n" << out;
        return run;
    }
    // The line feed that opens an iteration also ends the summary before it, so after the empty
    // lines[0] the lines pair up as 1 and 2, 3 and 4, and so on. The last summary needs no line
    // feed of its own.
    for (size_t i = 1; i < lines.size(); i += 2) {
        Iteration it;
        if (!parseentries(lines[i], &it)) {
            ADD_FAILURE() << "not a line of entries: \"" << lines[i] << "\"";
            return run;
        }
        if (i + 1 >= lines.size() || !parsesummary(lines[i + 1], &it)) {
            ADD_FAILURE() << "no summary line after \"" << lines[i] << "\" in:\n" << out;
            return run;
        }
        run.iterations.push_back(it);
    }
    return run;
}

std::vector<int> counters(const Output& run)
{
    std::vector<int> c;
    for (const Iteration& it : run.iterations)
        c.push_back(it.counter);
    return c;
}

// The moves with their scores, largest first, the first of equal ones
// first.
std::vector<std::string> byscore(const Position& p, int colour, const std::vector<int>& scores)
{
    // The scores are indexed in generation order and must cover each legal move. Sorting indices
    // rather than moves keeps that link: scores 3, 9, 9 give the order 1, 2, 0.
    std::vector<Move> moves = movesof(p, colour);
    std::vector<size_t> order;
    for (size_t k = 0; k < moves.size(); k++)
        order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scores[a] > scores[b]; });
    std::vector<std::string> texts;
    for (size_t k : order)
        texts.push_back(textof(moves[k], p, colour));
    return texts;
}

std::vector<std::string> texts(const Iteration& it)
{
    std::vector<std::string> t;
    for (const Searched& s : it.moves)
        t.push_back(s.move);
    return t;
}

// Builds a position of men without kings. An empty list leaves that side with no men, which is how
// the test of a lost side gets its position.
Position fromsquares(std::initializer_list<int> bm, std::initializer_list<int> wm)
{
    Position p{0, 0, 0, 0};
    for (int s : bm)
        p.bm |= reference::bitof(s);
    for (int s : wm)
        p.wm |= reference::bitof(s);
    return p;
}

// Starts the engine if needed and refills the host's value array before each test. Several bookgen
// calls within one test share the array, so it then holds what the latest call wrote over the
// earlier ones.
class BookGen : public ::testing::Test {
protected:
    void SetUp() override
    {
        startengine();
        std::fill(std::begin(values), std::end(values), SENTINEL);
    }
    int values[MAXMOVES];
};

TEST_F(BookGen, TheModesStopWhereTheyShould)
{
    struct Case {
        const char* name;
        Position position;
        int colour, mode, maxdepth;
        double maxtime;
        std::vector<int> counters;
    };
    const Position start = startposition();
    // Black takes white's last man either way.
    const Position won = fromsquares({9, 10}, {14});
    // A man each, far apart: no decided value within the depth limit.
    const Position endgame = fromsquares({4}, {24});
    // The counter rises by two from 1 to 97, which makes 49 iterations for a search that nothing
    // stops early.
    std::vector<int> all;
    for (int counter = 1; counter <= 97; counter += 2)
        all.push_back(counter);
    // The stop rules are not applied after the first iteration, so even a depth of 1 or an already
    // decided value gives counters 1 and 3. The depth is reached when the counter is equal or
    // larger: 6 is passed by 5 and met by 7. The endgame case gives mode 2 a small depth and a
    // tiny time to show that neither ends it.
    const Case cases[] = {
        {"mode 1 to counter 5: three iterations", start, BLACK, 1, 5, 1000, {1, 3, 5}},
        {"mode 1 to counter 6: past it", start, BLACK, 1, 6, 1000, {1, 3, 5, 7}},
        {"mode 1 to counter 1: not checked after the first", start, BLACK, 1, 1, 1000, {1, 3}},
        {"mode 0: never after the first, however long it took", start, BLACK, 0, 99, 1e-6, {1, 3}},
        {"mode 2: a decided value after the first", won, BLACK, 2, 0, 1000, {1, 3}},
        {"mode 1: a decided value before the depth", won, BLACK, 1, 9, 1000, {1, 3}},
        {"mode 2: on to the last iteration", endgame, WHITE, 2, 5, 1e-6, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output run = bookgenrun(c.position, c.colour, c.mode, c.maxdepth, c.maxtime, values);
        EXPECT_EQ(counters(run), c.counters);
        ASSERT_FALSE(run.iterations.empty());
        EXPECT_EQ(run.result, run.iterations.back().value);
    }
}

TEST_F(BookGen, MovesAreSearchedByTheirScoresThenByTheirValues)
{
    const Position start = startposition();
    std::vector<Move> moves = movesof(start, BLACK);
    // The generator's scores with empty history counters, the first move
    // as the hash move: what the values hold before the first iteration.
    Move list[MAXMOVES];
    int scores[MAXMOVES];
    // Moves tried in earlier searches would otherwise change the scores, and the expected order
    // would depend on which tests ran before.
    clearhistorycounts();
    // The start position has no captures, so the quiet generator's seven scores are the whole list
    // and line up with moves.
    ASSERT_EQ(generatecaptures(start, list, scores, BLACK, 0), 0);
    ASSERT_EQ(generatemoves(start, list, scores, BLACK, 0, 0), 7);
    std::vector<int> ordering(scores, scores + 7);

    Output run = bookgenrun(start, BLACK, 1, 5, 1000, values);
    ASSERT_EQ(run.iterations.size(), 3u);
    EXPECT_EQ(texts(run.iterations[0]), byscore(start, BLACK, ordering));
    for (size_t i = 0; i < run.iterations.size(); i++) {
        SCOPED_TRACE(i);
        const Iteration& it = run.iterations[i];
        ASSERT_EQ(it.moves.size(), 7u) << "every move in every iteration";
        // Each move's value, in generation order.
        std::vector<int> value(7);
        // Entries are printed in search order, which changes between iterations. Matching them by
        // text brings the values back to generation order, the order byscore and the host's array
        // use.
        for (const Searched& s : it.moves)
            for (size_t k = 0; k < 7; k++)
                if (textof(moves[k], start, BLACK) == s.move)
                    value[k] = s.value;
        // The last iteration has no successor whose order could show its values, so they are
        // compared with the array bookgen filled.
        if (i + 1 < run.iterations.size())
            EXPECT_EQ(texts(run.iterations[i + 1]), byscore(start, BLACK, value)) << "the next follows these values";
        else
            for (size_t k = 0; k < 7; k++)
                EXPECT_EQ(values[k], value[k]) << "the host has the last values";
        int best = -2000;
        std::string besttext;
        // Starting at -2000 with >= lets even a lost move become the best, and lets a later equal
        // value replace an earlier one: 3, 8, 8 picks the third move searched.
        for (const Searched& s : it.moves)
            if (s.value >= best) {
                best = s.value;
                besttext = s.move;
            }
        EXPECT_EQ(it.value, best);
        EXPECT_EQ(it.best, besttext);
    }
    for (int k = 7; k < MAXMOVES; k++)
        EXPECT_EQ(values[k], SENTINEL) << "only the moves' entries are written";
}

TEST_F(BookGen, TheLaterOfEqualMovesIsTheBest)
{
    const Position won = fromsquares({9, 10}, {14});
    std::vector<Move> moves = movesof(won, BLACK);
    ASSERT_EQ(moves.size(), 2u);
    // Confirms that both moves win at once, so their values are bound to tie and the choice
    // between them rests on search order alone.
    for (const Move& m : moves)
        ASSERT_EQ(after(won, m).wm, 0u) << "each capture takes white's last man";
    Output run = bookgenrun(won, BLACK, 1, 9, 1000, values);
    EXPECT_EQ(run.result, 2000);
    for (const Iteration& it : run.iterations) {
        ASSERT_EQ(it.moves.size(), 2u);
        EXPECT_EQ(it.moves[0].value, 2000);
        EXPECT_EQ(it.moves[1].value, 2000);
        EXPECT_EQ(it.best, it.moves[1].move);
    }
    // With equal values the second iteration searches in generation order.
    ASSERT_EQ(run.iterations.size(), 2u);
    EXPECT_EQ(run.iterations[1].moves[1].move, textof(moves[1], won, BLACK));
    EXPECT_EQ(values[0], 2000);
    EXPECT_EQ(values[1], 2000);
}

TEST_F(BookGen, ASideWithoutMovesHasLostAfterTheSecondIteration)
{
    const Position lost = fromsquares({5}, {});
    Output run = bookgenrun(lost, WHITE, 2, 0, 1000, values);
    EXPECT_EQ(run.result, -2000);
    EXPECT_EQ(run.tomove, "white to move");
    EXPECT_EQ(counters(run), (std::vector<int>{1, 3}));
    // The entries line is empty and the summary starts directly with " depth ", so best is the
    // empty string while the value is still reported as lost.
    for (const Iteration& it : run.iterations) {
        EXPECT_TRUE(it.moves.empty());
        EXPECT_EQ(it.best, "");
        EXPECT_EQ(it.value, -2000);
    }
    EXPECT_EQ(values[0], SENTINEL) << "no move, no entry";
}

TEST_F(BookGen, TheDiagramShowsWhitesBackRankFirst)
{
    Output one = bookgenrun(Position{1, 0, 0, 0}, BLACK, 1, 1, 1000, values);
    // Bit 0 is the left square of the bottom row. Rows hold four squares each, and the leading
    // space alternates from row to row.
    EXPECT_EQ(one.board, "\n\n\n - - - -\n- - - - \n - - - -\n- - - - \n - - - -\n- - - - \n - - - -\nb - - - ");
    EXPECT_EQ(one.tomove, "black to move");

    ::testing::internal::CaptureStdout();
    // One piece of each kind: small letters are men and capitals kings. Bit 26 is 6 * 4 + 2, so
    // the white king stands third in the seventh row from the bottom; bit 31 ends the top row.
    printboard(Position{1u << 0, 1u << 31, 1u << 5, 1u << 26});
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n\n\n - - - B\n- - W - \n - - - -\n- - - - \n - - - -\n- - - - \n - w - -\nb - - - ");
}

}  // namespace
