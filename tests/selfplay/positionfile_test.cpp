/*
 * Checks the binary format of self-play position files from both sides: the exact bytes the
 * encoder produces, and what the reader accepts or refuses. The fixture builds files in memory
 * from the header and encoded records and writes them to the test's scratch folder, so no engine
 * runs. One test compares a record with bytes assembled by hand, one sends random records through
 * a file and back, and one damages good bytes at chosen offsets. Those offsets rest on a 16-byte
 * header followed by 24-byte records.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "notation/fen.h"
#include "scratch.h"
#include "selfplay/positionfile.h"
#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

class PositionFile : public ScratchTest {
protected:
    // Joins the header and the encoded records without a count or separator, so an empty list
    // gives a file of the header alone. Returns the full path, ready for the reader.
    std::string write(const std::string& name, const std::vector<PositionRecord>& records)
    {
        auto header = positionheader();
        std::string bytes(header.begin(), header.end());
        for (const PositionRecord& r : records) {
            RecordBytes b = encoderecord(r);
            bytes.append(b.begin(), b.end());
        }
        writefile(folder + "/" + name, bytes);
        return folder + "/" + name;
    }
};

// The agreed numbering: bit(s) = 4 * ((s - 1) / 4) + 3 - (s - 1) % 4.
uint32_t squaresmask(std::initializer_list<int> squares)
{
    // Squares must be 1 to 32, since others give a wrong bit or a shift past the word. Each row of
    // four runs backwards: square 1 is bit 3, square 4 is bit 0, square 14 is 4 * 3 + 3 - 1 = bit
    // 14.
    uint32_t mask = 0;
    for (int s : squares)
        mask |= 1u << (4 * ((s - 1) / 4) + 3 - (s - 1) % 4);
    return mask;
}

// Appends the low size bytes of v, lowest first, whatever the host's byte order: 0x2345 in 2 bytes
// becomes 45 23. Size is at most 4, the width of v.
void little(std::string* bytes, uint32_t v, int size)
{
    for (int i = 0; i < size; i++)
        bytes->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// The bytes of a record, built field by field from the agreed table rather
// than by the encoder, for a position whose squares are known from its FEN.
TEST_F(PositionFile, TheBytesAreTheAgreedLayout)
{
    PositionRecord r;
    int colour;
    std::string error;
    ASSERT_TRUE(parsefen("W:W18,23,K30:B1,K12,14", &r.position, &colour, &error)) << error;
    r.colour = colour;
    r.result = -1;
    r.value = -300;
    r.dbvalue = DBLOSS;
    r.ply = 77;
    r.game = 0x12345;
    std::string expected;
    // The four words come in the order black men, black kings, white men, white kings.
    little(&expected, squaresmask({1, 14}), 4);
    little(&expected, squaresmask({12}), 4);
    little(&expected, squaresmask({18, 23}), 4);
    little(&expected, squaresmask({30}), 4);
    expected += '\x01';  // white to move
    expected += '\xff';  // -1
    // As 16 bits, -300 is 0xFED4, so the bytes are D4 FE.
    little(&expected, static_cast<uint16_t>(-300), 2);
    expected += '\x02';  // a database loss
    expected += static_cast<char>(77);
    little(&expected, 0x2345, 2);  // the game's low 16 bits
    RecordBytes b = encoderecord(r);
    EXPECT_EQ(std::string(b.begin(), b.end()), expected);
    auto header = positionheader();
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(std::string(header.begin(), header.end()), std::string("TOLMPOS\0\x01\0\0\0\x18\0\0\0", 16));
    // The start position in the words the documentation quotes.
    ASSERT_TRUE(parsefen(STARTFEN, &r.position, &colour, &error));
    EXPECT_EQ(r.position.bm, 0x00000FFFu);
    EXPECT_EQ(r.position.wm, 0xFFF00000u);
    // Turning the board round is reversing the bits of each word.
    uint32_t word = squaresmask({1, 14, 30}), reversed = 0;
    for (int bit = 0; bit < 32; bit++)
        reversed |= ((word >> bit) & 1u) << (31 - bit);
    EXPECT_EQ(reversed, squaresmask({32, 19, 3}));
}

TEST_F(PositionFile, RecordsReadBackAsWritten)
{
    std::mt19937 random(7);
    std::vector<PositionRecord> records;
    for (int i = 0; i < 500; i++) {
        PositionRecord r;
        // Black's words keep to the low half of each byte and white's to the high half; within a
        // colour, b or a splits men from kings. Overlapping words would be refused on reading.
        uint32_t a = random(), b = random();
        // Four disjoint words from two random ones.
        r.position = {a & b & 0x0F0F0F0F, a & ~b & 0x0F0F0F0F, a & b & 0xF0F0F0F0, ~a & b & 0xF0F0F0F0};
        r.colour = i % 2 ? WHITE : BLACK;
        r.result = static_cast<int>(random() % 3) - 1;
        r.value = static_cast<int>(random() % 4001) - 2000;
        r.dbvalue = static_cast<int>(random() % 4);
        r.ply = static_cast<int>(random() % 256);
        r.game = static_cast<int>(random() % 65536);
        records.push_back(r);
    }
    // The ends of the signed 16-bit range, which the random values of -2000 to 2000 never reach.
    records[0].value = -32768;
    records[1].value = 32767;
    std::string path = write("a.bin", records);
    std::vector<PositionRecord> back;
    std::string error;
    ASSERT_TRUE(readpositionfile(path, &back, &error)) << error;
    EXPECT_EQ(back, records);
    EXPECT_EQ(fs::file_size(path), 16u + 24u * records.size());
    // Out of range, the fields are clamped (the game cut to 16 bits).
    PositionRecord wide = records[5];
    wide.value = 40000;
    wide.ply = 300;
    wide.game = 70000;
    PositionRecord r;
    RecordBytes bytes = encoderecord(wide);
    ASSERT_TRUE(decoderecord(bytes.data(), &r));
    EXPECT_EQ(r.value, 32767);
    EXPECT_EQ(r.ply, 255);
    EXPECT_EQ(r.game, 70000 - 65536);
    // An empty file of records is a file.
    ASSERT_TRUE(readpositionfile(write("empty.bin", {}), &back, &error)) << error;
    // The vector still held the 500 records read before, so this also shows that reading replaces
    // old contents.
    EXPECT_TRUE(back.empty());
}

TEST_F(PositionFile, ADamagedFileIsRefusedWithItsReason)
{
    PositionRecord r;
    r.position = {1, 0, 0x80000000u, 0};
    // Two records make 64 bytes, so damage can be put in either one and the reported number,
    // counted from 1, checked.
    std::string good = readfile(write("good.bin", {r, r}));
    std::string overlapping = good;
    overlapping[16 + 8] = 1;  // a white man on black's man's square
    std::string side = good;
    // Header 16, first record 24, then 16 bytes of piece words: byte 56 is the second record's
    // side to move.
    side[16 + 24 + 16] = 2;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"short header", good.substr(0, 10), "not a self-play position file"},
        {"magic", "TOLMPOZ" + good.substr(7), "not a self-play position file"},
        {"version", good.substr(0, 8) + std::string("\x02\0\0\0", 4) + good.substr(12), "version 2"},
        {"record size", good.substr(0, 12) + std::string("\x20\0\0\0", 4) + good.substr(16), "records of 32"},
        {"cut record", good.substr(0, good.size() - 5), "ends inside a record"},
        {"overlap", overlapping, "record 1: not a valid record"},
        {"side", side, "record 2: not a valid record"},
    };
    for (const Case& c : cases) {
        writefile(folder + "/bad.bin", c.bytes);
        std::vector<PositionRecord> back;
        std::string error;
        EXPECT_FALSE(readpositionfile(folder + "/bad.bin", &back, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    std::vector<PositionRecord> back;
    std::string error;
    EXPECT_FALSE(readpositionfile(folder + "/none.bin", &back, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}
