// The opening book file, shared by the engine that reads it and the
// builder that writes it.
//
// The file starts with the record count N as decimal text; the records
// begin one byte before the text ends, so the count's last digit is also
// the first byte of slot 0. N records of 8 bytes follow, little-endian: the
// position's lock, then an info word. The records are an open-addressed
// table: a position's record lies within BOOKPROBES slots of its key mod N,
// counting on cyclically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pathseparator.h"

struct BookEntry {
    uint32_t lock;
    uint32_t info;
};

constexpr int BOOKPROBES = 64;
constexpr const char* BOOKFILE = "engines" PATHSEP "book.bin";

// Info word: move index bits 0..5, value bits 6..17 (two's complement),
// side to move bit 18 (0 black, 1 white), depth bits 20..29.
constexpr uint32_t bookinfo(int move, int value, int side, int depth)
{
    return (static_cast<uint32_t>(move) & 63u) | ((static_cast<uint32_t>(value) & 0xfffu) << 6) |
           ((static_cast<uint32_t>(side) & 1u) << 18) | ((static_cast<uint32_t>(depth) & 0x3ffu) << 20);
}
constexpr int bookmoveindex(uint32_t info)
{
    return static_cast<int>(info & 63u);
}
constexpr int bookvalue(uint32_t info)
{
    int v = static_cast<int>((info >> 6) & 0xfffu);
    return v >= 2048 ? v - 4096 : v;
}
constexpr int bookside(uint32_t info)
{
    return static_cast<int>((info >> 18) & 1u);
}
constexpr int bookdepth(uint32_t info)
{
    return static_cast<int>((info >> 20) & 0x3ffu);
}
// The side bit of a colour (BLACK 2, WHITE 1).
constexpr int booksideof(int colour)
{
    return colour == 2 ? 0 : 1;
}
// Values the 12 bits hold.
constexpr int BOOKVALUEMIN = -2048, BOOKVALUEMAX = 2047;
constexpr int BOOKDEPTHMAX = 1023;

// Reads a book file: 1 with the table (new[]; release with delete[]) and
// its count, 0 with the reason in why when there is no usable book (no
// file, a count that cannot be read or is not positive, fewer records than
// the count, no memory).
int readbookfile(const char* path, BookEntry** table, int* count, char* why, int whysize);

// The slot of the first record in the probe window of key whose lock and
// side match, or -1.
int findbookslot(const BookEntry* table, int count, uint32_t key, uint32_t lock, int side);

// Every slot in the window that matches, in probe order: a short table
// visits a slot more than once.
int lastbookslot(const BookEntry* table, int count, uint32_t key, uint32_t lock, int side);

// A record to be placed, with the key that picks its window.
struct BookRecord {
    uint32_t key;
    BookEntry entry;
};

// Places the records in the smallest table of at least minslots slots in
// which each lies within the probe window of its key, filling slot 0 with
// the filler the count's text needs, and returns the file's bytes. Fails
// with the reason when no size up to a few times the record count works.
bool layoutbook(const std::vector<BookRecord>& records, std::string* file, int* slots, std::string* error);
