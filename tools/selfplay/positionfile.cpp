/*
 * Packs position records into fixed-size byte blocks, unpacks and checks them, and scans files
 * made of them. Encoder and decoder must agree on the same byte offsets, and both go through the
 * small put and get helpers, so the bytes do not depend on the machine's byte order. A reader has
 * to be opened before records are taken from it: opening works out the record count from the
 * file's length, and reading counts up to it.
 */
#include "selfplay/positionfile.h"

#include <algorithm>
#include <cstring>

#include "board/captures.h"
#include "files/fileopen.h"
#include "notation/shown.h"

namespace {

void put16(unsigned char* at, uint32_t v)
{
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* at, uint32_t v)
{
    // put16 drops the bits above 16, so v can go in whole: 0x12345678 is laid down as 78 56 34 12.
    put16(at, v);
    put16(at + 2, v >> 16);
}

uint32_t get16(const unsigned char* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8;
}

uint32_t get32(const unsigned char* at)
{
    return get16(at) | get16(at + 2) << 16;
}

}  // namespace

std::array<unsigned char, POSITIONHEADERSIZE> positionheader()
{
    std::array<unsigned char, POSITIONHEADERSIZE> h{};
    std::memcpy(h.data(), POSITIONMAGIC, sizeof POSITIONMAGIC);
    put32(h.data() + 8, POSITIONVERSION);
    put32(h.data() + 12, POSITIONRECORDSIZE);
    return h;
}

RecordBytes encoderecord(const PositionRecord& r)
{
    RecordBytes b{};
    put32(&b[0], r.position.bm);
    put32(&b[4], r.position.bk);
    put32(&b[8], r.position.wm);
    put32(&b[12], r.position.wk);
    b[16] = r.colour == WHITE ? 1 : 0;
    // A loss, -1, is stored as the byte 0xFF; decoderecord's cast through int8_t brings the sign
    // back.
    b[17] = static_cast<unsigned char>(static_cast<int8_t>(std::clamp(r.result, -1, 1)));
    // Clamped before narrowing, so that a value too large cannot wrap to the other sign. -300
    // becomes 0xFED4, stored as D4 FE.
    put16(&b[18], static_cast<uint16_t>(static_cast<int16_t>(std::clamp(r.value, -32768, 32767))));
    b[20] = static_cast<unsigned char>(std::clamp(r.dbvalue, 0, 3));
    b[21] = static_cast<unsigned char>(std::clamp(r.ply, 0, 255));
    put16(&b[22], static_cast<uint32_t>(r.game) & 0xFFFF);
    return b;
}

bool decoderecord(const unsigned char* b, PositionRecord* r)
{
    r->position = {get32(b), get32(b + 4), get32(b + 8), get32(b + 12)};
    // A byte above 1 also turns into BLACK here; the return below refuses it. *r is filled in
    // either way, so use it only after true.
    r->colour = b[16] == 1 ? WHITE : BLACK;
    r->result = static_cast<int8_t>(b[17]);
    r->value = static_cast<int16_t>(get16(b + 18));
    r->dbvalue = b[20];
    r->ply = b[21];
    r->game = static_cast<int>(get16(b + 22));
    const Position& p = r->position;
    bool overlap = (p.bm & p.bk) | (p.bm & p.wm) | (p.bm & p.wk) | (p.bk & p.wm) | (p.bk & p.wk) | (p.wm & p.wk);
    return b[16] <= 1 && r->result >= -1 && r->result <= 1 && r->dbvalue <= DBDRAW && !overlap;
}

PositionReader::~PositionReader()
{
    if (file_)
        std::fclose(file_);
}

bool PositionReader::open(const std::string& path, std::string* error)
{
    if (file_)
        std::fclose(file_);
    // With the count at zero, next() yields nothing after an open that fails, even where the file
    // stays open until the next open or the destructor.
    count_ = read_ = 0;
    // A FIFO or a device in its place is refused, not waited on.
    std::string why;
    file_ = fopenforreading(path, &why);
    if (file_ == nullptr) {
        *error = cannot("read", path, why);
        return false;
    }
    unsigned char header[POSITIONHEADERSIZE];
    auto expected = positionheader();
    if (std::fread(header, 1, sizeof header, file_) != sizeof header ||
        std::memcmp(header, POSITIONMAGIC, sizeof POSITIONMAGIC) != 0) {
        *error = path + " is not a self-play position file";
        return false;
    }
    // The magic matched, so this is a position file of another version or record size, and the
    // message can quote its numbers.
    if (std::memcmp(header, expected.data(), expected.size()) != 0) {
        *error = path + ": version " + std::to_string(get32(header + 8)) + " with records of " +
                 std::to_string(get32(header + 12)) + " bytes; this reader knows version " +
                 std::to_string(POSITIONVERSION) + " with " + std::to_string(POSITIONRECORDSIZE);
        return false;
    }
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        *error = "cannot read " + path;
        return false;
    }
    long size = std::ftell(file_);
    // A file of 64 bytes has a body of 48, two records; a bare header is valid and holds none.
    long body = size - static_cast<long>(POSITIONHEADERSIZE);
    if (body % static_cast<long>(POSITIONRECORDSIZE) != 0) {
        *error = path + " ends inside a record (" + std::to_string(size) + " bytes)";
        return false;
    }
    count_ = body / static_cast<long>(POSITIONRECORDSIZE);
    std::fseek(file_, static_cast<long>(POSITIONHEADERSIZE), SEEK_SET);
    return true;
}

bool PositionReader::next(PositionRecord* r, std::string* error)
{
    // An empty error is what tells the plain end of the file from a failure, as both return false.
    error->clear();
    if (file_ == nullptr || read_ >= count_)
        return false;
    RecordBytes b;
    if (std::fread(b.data(), 1, b.size(), file_) != b.size()) {
        *error = "record " + std::to_string(read_ + 1) + ": cannot be read";
        return false;
    }
    // Counted before decoding, so the number in the message starts at 1 and a further call moves
    // on to the record after the bad one.
    read_++;
    if (!decoderecord(b.data(), r)) {
        *error = "record " + std::to_string(read_) + ": not a valid record";
        return false;
    }
    return true;
}

bool readpositionfile(const std::string& path, std::vector<PositionRecord>* records, std::string* error)
{
    PositionReader reader;
    if (!reader.open(path, error))
        return false;
    // Emptied only once the file is open: a failed open leaves the caller's records alone, while a
    // damaged record leaves those read before it.
    records->clear();
    records->reserve(static_cast<size_t>(reader.count()));
    PositionRecord r;
    while (reader.next(&r, error))
        records->push_back(r);
    return error->empty();
}

bool quietposition(const Position& p)
{
    return !testcapture(p, BLACK) && !testcapture(p, WHITE);
}
