// The position string of the static evaluation, checked against the
// command's own FEN reader and against hand-made cases.
#include "interface/parseposition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "board/squares.h"
#include "notation/fen.h"
#include "support/positions.h"
#include "support/squarelist.h"

namespace {

// Parses text from a heap block of exactly its size, so that a read past
// the terminating NUL is caught under the address sanitizer.
void parse(const std::string& text, Position* p, int* colour)
{
    std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    std::memcpy(exact.get(), text.c_str(), text.size() + 1);
    parseposition(exact.get(), p, colour);
}

TEST(ParsePosition, ReadsEveryFenOfTheCommandAlike)
{
    std::vector<Sample> samples = randomgames(11, 40, 120);
    for (const Sample& s : randomsparse(12, 400, 12))
        samples.push_back(s);
    for (const Sample& s : samples) {
        std::string fen = formatfen(s.position, s.colour);
        Position expected;
        int expectedcolour;
        std::string error;
        ASSERT_TRUE(parsefen(fen, &expected, &expectedcolour, &error)) << error;
        Position p;
        int colour;
        parse(fen, &p, &colour);
        EXPECT_TRUE(sameposition(p, expected)) << fen;
        EXPECT_EQ(colour, expectedcolour) << fen;
    }
}

TEST(ParsePosition, HandMadeCases)
{
    struct Case {
        std::string text;
        Position p;  // bm, bk, wm, wk
        int colour;
    };
    const Case cases[] = {
        {"W:W21,K30:B5", {sq({5}), 0, sq({21}), sq({30})}, WHITE},
        {"B:W21,K30:BK5,6", {sq({6}), sq({5}), sq({21}), sq({30})}, BLACK},
        {"", {0, 0, 0, 0}, BLACK},
        {"W", {0, 0, 0, 0}, WHITE},
        {"W:W:B", {0, 0, 0, 0}, WHITE},
        // Only a lone capital W means white to move.
        {"w:W21:B5", {sq({5}), 0, sq({21}), 0}, BLACK},
        {"WW:W21:B5", {sq({5}), 0, sq({21}), 0}, BLACK},
        {"White:W21:B5", {sq({5}), 0, sq({21}), 0}, BLACK},
        // Missing fields are empty lists.
        {"B:W21", {0, 0, sq({21}), 0}, BLACK},
        {"B::B5", {sq({5}), 0, 0, 0}, BLACK},
        {"B:", {0, 0, 0, 0}, BLACK},
        // The second field is white's and the third black's, whatever their
        // first character says; that character is skipped unread.
        {"B:B21:W5", {sq({5}), 0, sq({21}), 0}, BLACK},
        {"B:21,22:5", {0, 0, sq({1, 22}), 0}, BLACK},
        // Entries that are not a square 1..32 with an optional K are ignored.
        {"B:W0,33,100,99999999999999999999,-5,+5,5x,x5,K,KK5,k5,5K,,,:B", {0, 0, 0, 0}, BLACK},
        {"B:W05,K007,32,1:B", {0, 0, sq({1, 5, 32}), sq({7})}, BLACK},
        // A square given twice holds the last piece put there: black's list
        // comes after white's.
        {"B:W5,K5:B5", {sq({5}), 0, 0, 0}, BLACK},
        {"B:WK5,5:B", {0, 0, sq({5}), 0}, BLACK},
        // Anything after a third ':' is not read.
        {"B:W5:B6:W7", {sq({6}), 0, sq({5}), 0}, BLACK},
        // Lists end at the text's end, wherever that falls.
        {"B:W5,", {0, 0, sq({5}), 0}, BLACK},
        {"B:WK", {0, 0, 0, 0}, BLACK},
        {"B:W1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16:BK17,K18,K19,K20,K21,K22,K23,K24,K25,K26,K27,K28,K29,K30,K31,K32",
         {0, sq({17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}),
          sq({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 0},
         BLACK},
    };
    for (const Case& c : cases) {
        const Position& expected = c.p;
        Position p{1, 2, 3, 4};
        int colour = 0;
        parse(c.text, &p, &colour);
        EXPECT_TRUE(sameposition(p, expected)) << c.text << ": " << formatfen(p, BLACK) << " bm " << p.bm << " bk "
                                               << p.bk << " wm " << p.wm << " wk " << p.wk;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}

}  // namespace

namespace {

int parsestrict(const std::string& text, Position* p, int* colour)
{
    std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    std::memcpy(exact.get(), text.c_str(), text.size() + 1);
    return parsepositionstrict(exact.get(), p, colour);
}

// The FEN with every run of two or more consecutive squares of a kind as a
// range: "B:W21-23,K30:B1".
std::string rangedfen(const Position& p, int colour)
{
    std::string out = colour == BLACK ? "B" : "W";
    for (int white = 1; white >= 0; white--) {
        out += white ? ":W" : ":B";
        uint32_t men = white ? p.wm : p.bm, kings = white ? p.wk : p.bk;
        bool first = true;
        for (int king = 0; king < 2; king++) {
            uint32_t set = king ? kings : men;
            for (int sq = 1; sq <= 32; sq++) {
                if (!(set & squaremask(sq)))
                    continue;
                int last = sq;
                while (last < 32 && (set & squaremask(last + 1)))
                    last++;
                if (!first)
                    out += ',';
                if (king)
                    out += 'K';
                out += std::to_string(sq);
                if (last > sq) {
                    out += '-';
                    out += std::to_string(last);
                }
                first = false;
                sq = last;
            }
        }
    }
    return out;
}

}  // namespace

// The lookup's strict reader agrees with the command's FEN reader, an
// independent one, on what is a position and which: on the FENs of real
// and sparse positions, in comma lists and in ranges, and on strings made
// of FEN characters at random, nearly all of them malformed.
TEST(ParsePositionStrict, AgreesWithTheCommandsFenReader)
{
    std::vector<Sample> samples = randomgames(21, 40, 120);
    for (const Sample& s : randomsparse(22, 400, 12))
        samples.push_back(s);
    std::vector<std::string> texts;
    for (const Sample& s : samples) {
        texts.push_back(formatfen(s.position, s.colour));
        texts.push_back(rangedfen(s.position, s.colour));
    }
    const std::string alphabet = "BWKbwk0123456789-,:.";
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 20000; i++) {
        // Half start from a real FEN and change a character or two.
        std::string t = i % 2 ? texts[next() % texts.size()] : std::string();
        if (t.empty())
            for (uint32_t n = next() % 16; n > 0; n--)
                t += alphabet[next() % alphabet.size()];
        for (uint32_t n = 1 + next() % 2; n > 0 && !t.empty(); n--)
            t[next() % t.size()] = alphabet[next() % alphabet.size()];
        texts.push_back(t);
    }
    texts.insert(texts.end(), {"nonsense",  "",          "B",         "B:W21-23:B1", "B:W21,22,23:B1", "B:W23-21:B1",
                               "B:W21-:B1", "B:W21,:B1", "B:W,21:B1", "B:W21:W22",   "B:W21",          "B:W21:B1:B2",
                               "B:W5,5:B1", "B:W1:B",    "B:W:B32",   "B:WK1:BK32",  "B:W1-13:B20",    "B:W21:B1.",
                               "B:W021:B1", "X:W21:B1",  "BB:W21:B1"});
    int accepted = 0;
    for (const std::string& t : texts) {
        Position expected, p;
        int expectedcolour = 0, colour = 0;
        std::string error;
        bool host = parsefen(t, &expected, &expectedcolour, &error);
        int strict = parsestrict(t, &p, &colour);
        ASSERT_EQ(strict, host ? 1 : 0) << "'" << t << "': " << error;
        if (host) {
            accepted++;
            EXPECT_TRUE(sameposition(p, expected)) << t;
            EXPECT_EQ(colour, expectedcolour) << t;
        }
    }
    EXPECT_GT(accepted, 1000);
}
