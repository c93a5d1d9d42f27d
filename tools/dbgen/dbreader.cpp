/*
 * Turns the text of an index file into slice descriptions and reads position values back out of
 * the data blocks those descriptions point to. Each line goes through a strict parser and then
 * through checks on its key and block starts. The resulting slice can be expanded whole by
 * decodeslice, which tests every byte it reads, or asked for one position by blockvalue, which
 * tests nothing. A slice must therefore have passed decodeslice against the same data before
 * blockvalue is used on it. Parsing and decoding faults come back as false with a message.
 */
#include "dbgen/dbreader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "egdb/blockcoding.h"
#include "files/fileopen.h"
#include "notation/shown.h"

namespace {

// Reads an unsigned decimal number at s[*i], up to limit.
bool readnumber(const std::string& s, size_t* i, uint64_t limit, uint64_t* value)
{
    size_t start = *i;
    uint64_t v = 0;
    while (*i < s.size() && std::isdigit(static_cast<unsigned char>(s[*i]))) {
        // The limit is tested after every digit, so v stays small enough that the multiplication
        // cannot wrap, however many digits follow.
        v = 10 * v + static_cast<uint64_t>(s[*i] - '0');
        if (v > limit)
            return false;
        (*i)++;
    }
    *value = v;
    // At least one digit is required: an empty field is a fault, not a zero.
    return *i > start;
}

bool expect(const std::string& s, size_t* i, char c)
{
    if (*i < s.size() && s[*i] == c) {
        (*i)++;
        return true;
    }
    return false;
}

// Consumes the line strictly from left to right, with no blanks skipped. For example,
// "BASE1,0,1,0,0,0,b:12/300 1000 2100" gives firstblock 12, startbyte 300 and index {0, 1000,
// 2100}, so the slice runs through blocks 12, 13 and 14.
bool parseline(const std::string& s, IndexedSlice* out, std::string* why)
{
    size_t i = 0;
    if (s.compare(0, 4, "BASE") != 0) {
        *why = "a slice line starts with BASE";
        return false;
    }
    i = 4;
    int field[6];
    // Upper bounds for the six header numbers: four piece counts, then two ranks. The comma after
    // the sixth is required too.
    static const int high[6] = {4, 4, 4, 4, 6, 6};
    for (int f = 0; f < 6; f++) {
        uint64_t v;
        if (!readnumber(s, &i, static_cast<uint64_t>(high[f]), &v) || !expect(s, &i, ',')) {
            *why = "malformed slice header";
            return false;
        }
        field[f] = static_cast<int>(v);
    }
    if (i >= s.size() || (s[i] != 'b' && s[i] != 'w')) {
        *why = "the side to move is b or w";
        return false;
    }
    int side = s[i++] == 'b' ? 0 : 1;
    if (!expect(s, &i, ':')) {
        *why = "a colon follows the side to move";
        return false;
    }
    out->key = {field[0], field[1], field[2], field[3], field[4], field[5], side};
    if (i < s.size() && (s[i] == '+' || s[i] == '-' || s[i] == '=')) {
        // The codes 1, 2 and 3 stand for win, loss and draw. A nonzero single also tells the other
        // functions that the slice has no blocks.
        out->single = s[i] == '+' ? 1 : s[i] == '-' ? 2 : 3;
        if (i + 1 != s.size()) {
            *why = "text after a one-value slice";
            return false;
        }
        return true;
    }
    uint64_t first, start;
    if (!readnumber(s, &i, 1u << 30, &first) || !expect(s, &i, '/') || !readnumber(s, &i, 1023, &start)) {
        *why = "expected firstblock/startbyte or one of + - =";
        return false;
    }
    out->firstblock = static_cast<int>(first);
    out->startbyte = static_cast<int>(start);
    // The first block's start is implied and not written in the file, so index is never empty for
    // a slice with blocks.
    out->index.assign(1, 0);
    while (i < s.size()) {
        uint64_t v;
        if (!expect(s, &i, ' ') || !readnumber(s, &i, 0xFFFFFFFFu, &v)) {
            *why = "malformed block list";
            return false;
        }
        // Strict ascent also rejects a listed 0 or a repeated start, so every block covers at
        // least one position.
        if (v <= out->index.back()) {
            *why = "block starts must ascend";
            return false;
        }
        out->index.push_back(static_cast<uint32_t>(v));
    }
    return true;
}

}  // namespace

bool readindexfile(const std::string& path, std::vector<IndexedSlice>* slices, std::string* error)
{
    std::string why;
    // On some systems a stream opens a directory and reads nothing from it, and empty text would
    // parse as a valid index without slices.
    if (!isregularfile(path, &why)) {
        *error = cannot("read", path, why);
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + shown(path, 200);
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return readindextext(text, shown(path, 200), slices, error);
}

bool readindextext(const std::string& text, const std::string& name, std::vector<IndexedSlice>* slices,
                   std::string* error)
{
    std::istringstream in(text);
    slices->clear();
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        IndexedSlice s;
        s.line = number;
        std::string why;
        if (!parseline(line, &s, &why)) {
            *error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        // Both sides need a piece, and a side without men must carry rank 0.
        if (s.key.nbm + s.key.nbk == 0 || s.key.nwm + s.key.nwk == 0 || (s.key.nbm == 0 && s.key.bmrank != 0) ||
            (s.key.nwm == 0 && s.key.wmrank != 0)) {
            *error = name + ":" + std::to_string(number) + ": no position has these pieces and ranks";
            return false;
        }
        // The starts ascend, so testing the last one covers them all.
        if (!s.single && s.index.back() >= slicesize(s.key)) {
            *error = name + ":" + std::to_string(number) + ": a block starts past the end of the slice";
            return false;
        }
        slices->push_back(std::move(s));
    }
    return true;
}

bool decodeslice(const IndexedSlice& slice, const uint8_t* data, size_t datasize, ValueArray* values,
                 std::string* error)
{
    uint64_t size = slicesize(slice.key);
    *values = ValueArray(size);
    if (slice.single) {
        for (uint64_t i = 0; i < size; i++)
            values->set(i, slice.single);
        return true;
    }
    std::string where = "line " + std::to_string(slice.line);
    size_t blocks = slice.index.size();
    for (size_t b = 0; b < blocks; b++) {
        uint64_t begin = slice.index[b];
        uint64_t end = b + 1 < blocks ? slice.index[b + 1] : size;
        // Only the first block begins at startbyte; the later ones begin at their byte 0.
        uint64_t at = (static_cast<uint64_t>(slice.firstblock) + b) * DBBLOCKSIZE + (b == 0 ? slice.startbyte : 0);
        uint64_t blockend = (static_cast<uint64_t>(slice.firstblock) + b + 1) * DBBLOCKSIZE;
        uint64_t position = begin;
        while (position < end) {
            // Tested before every read, so a wrong index or a short file ends in an error and not
            // in a read outside the data.
            if (at >= blockend || at >= datasize) {
                *error = where + ": block " + std::to_string(slice.firstblock + b) +
                         (at >= datasize ? " is cut short by the end of the data file"
                                         : " ends before the positions it should hold");
                return false;
            }
            uint8_t byte = data[at++];
            if (byte == 255) {
                *error = where + ": byte 255 holds no value";
                return false;
            }
            int length = bytetables.bytelength[byte];
            // The slice's last byte may stand for more positions than remain; the surplus is
            // dropped. In an earlier block an overrun is written, then caught by the check below.
            for (int d = 0; d < length && position < size; d++)
                values->set(position++, bytedecode(byte, byte > 80 ? 0 : d));
        }
        // Every block but the last is full, so that a search from its end
        // finds the same bytes as one from its start.
        if (b + 1 < blocks && (at != blockend || position != end)) {
            *error = where + ": block " + std::to_string(slice.firstblock + b) + " does not end where block " +
                     std::to_string(slice.firstblock + b + 1) + " begins";
            return false;
        }
    }
    return true;
}

int blockvalue(const IndexedSlice& slice, const uint8_t* data, uint64_t i)
{
    if (slice.single)
        return slice.single;
    const std::vector<uint32_t>& index = slice.index;
    // Finds the last block starting at or before i. With starts {0, 1000, 2100}, position 999 lies
    // in block 0 and position 1000 in block 1. Since index[0] is 0, the subtraction cannot go
    // below the first block.
    size_t block = std::upper_bound(index.begin(), index.end(), i) - index.begin() - 1;
    const uint8_t* bytes = data + (static_cast<uint64_t>(slice.firstblock) + block) * DBBLOCKSIZE;
    uint64_t begin = index[block];
    // A block but the last ends exactly before the next block's first
    // position, so it can be read backwards from its end.
    if (block + 1 < index.size() && index[block + 1] - i <= i - begin) {
        uint64_t at = index[block + 1];
        int p = DBBLOCKSIZE;
        // Steps back a byte at a time until at is the first position of the byte holding i. From
        // 1000, a last byte of length 150 gives 850, so position 900 is at offset 50 in it.
        while (at > i)
            at -= bytetables.bytelength[bytes[--p]];
        return bytedecode(bytes[p], static_cast<int>(i - at));
    }
    int p = block == 0 ? slice.startbyte : 0;
    uint64_t at = begin;
    // Skips bytes that end at or before i. There is no bounds test: the scan stops inside the
    // block only because decodeslice found the bytes to cover every position.
    while (at + bytetables.bytelength[bytes[p]] <= i)
        at += bytetables.bytelength[bytes[p++]];
    return bytedecode(bytes[p], bytes[p] > 80 ? 0 : static_cast<int>(i - at));
}
