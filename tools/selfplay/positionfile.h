// The self-play position file: what `tolm selfplay` writes and the trainer
// reads (docs/training-data.md). A 16-byte header, then fixed 24-byte
// little-endian records, one per quiet position of a game.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/position.h"

constexpr char POSITIONMAGIC[8] = {'T', 'O', 'L', 'M', 'P', 'O', 'S', '\0'};
constexpr uint32_t POSITIONVERSION = 1;
constexpr size_t POSITIONHEADERSIZE = 16;
constexpr size_t POSITIONRECORDSIZE = 24;

// The database's value for the side to move, as the record keeps it.
enum DbValue : uint8_t { DBNONE = 0, DBWIN = 1, DBLOSS = 2, DBDRAW = 3 };

struct PositionRecord {
    Position position{};   // the engine's bit layout
    int colour = BLACK;    // side to move: BLACK or WHITE (0 and 1 in the file)
    int result = 0;        // the game's result for the side to move: 1, 0, -1
    int value = 0;         // the search value for the side to move
    int dbvalue = DBNONE;  // DbValue
    int ply = 0;           // moves made since the game's start, capped at 255 on writing
    int game = 0;          // the game's number; the file keeps its low 16 bits

    bool operator==(const PositionRecord& o) const
    {
        return sameposition(position, o.position) && colour == o.colour && result == o.result && value == o.value &&
               dbvalue == o.dbvalue && ply == o.ply && game == o.game;
    }
};

using RecordBytes = std::array<unsigned char, POSITIONRECORDSIZE>;

// The header every file starts with.
std::array<unsigned char, POSITIONHEADERSIZE> positionheader();

// The record's bytes; fields out of range are clamped (value to the i16
// range, ply to 255) and the game cut to its low 16 bits.
RecordBytes encoderecord(const PositionRecord& r);

// The record back from its bytes; false when a field holds what no writer
// writes (a side other than 0 or 1, a result outside -1..1, a database
// value above 3, two pieces on a square).
bool decoderecord(const unsigned char* bytes, PositionRecord* r);

// Reads a file record by record, so that files larger than memory can be
// scanned.
class PositionReader {
public:
    PositionReader() = default;
    PositionReader(const PositionReader&) = delete;
    PositionReader& operator=(const PositionReader&) = delete;
    ~PositionReader();

    // Opens the file and checks its header and its length (a whole number of
    // records); false with the reason.
    bool open(const std::string& path, std::string* error);
    // The number of records the file holds.
    long count() const { return count_; }
    // The next record; false at the end, or with *error set on a damaged
    // record ("record N: ...").
    bool next(PositionRecord* r, std::string* error);

private:
    std::FILE* file_ = nullptr;
    long count_ = 0, read_ = 0;
};

// The whole file in memory; false with the reason.
bool readpositionfile(const std::string& path, std::vector<PositionRecord>* records, std::string* error);

// True when neither side has a capture: the only positions a file holds.
bool quietposition(const Position& p);
