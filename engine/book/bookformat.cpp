#include "book/bookformat.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Shifts make the result independent of the host's byte order: 5, 1, 0, 0 gives 261. The top byte
// is made unsigned first, since 128 or more shifted by 24 does not fit an int.
uint32_t readword(const unsigned char* b)
{
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void putword(std::string* s, uint32_t w)
{
    for (int i = 0; i < 4; i++)
        s->push_back(static_cast<char>((w >> (8 * i)) & 0xff));
}

}  // namespace

int readbookfile(const char* path, BookEntry** table, int* count, char* why, int whysize)
{
    *table = nullptr;
    *count = 0;
    FILE* f = fopenregular(path, "rb");
    if (f == nullptr) {
        // A missing file is no book; a link to nothing, a loop of links or
        // a file that cannot be read is named as such.
        const char* what = openfailure(path, errno);
        if (std::strcmp(what, "no such file") == 0)
            std::snprintf(why, static_cast<size_t>(whysize), "no book (no %s)", path);
        else if (std::strcmp(what, "not a regular file") == 0)
            std::snprintf(why, static_cast<size_t>(whysize), "no book (%s is not a regular file)", path);
        else
            std::snprintf(why, static_cast<size_t>(whysize), "no book (%s: %s)", path, what);
        return 0;
    }
    long n = 0;
    if (std::fscanf(f, "%li", &n) != 1 || n <= 0 || n > INT_MAX / 8) {
        std::snprintf(why, static_cast<size_t>(whysize), "no book (%s holds no record count)", path);
        std::fclose(f);
        return 0;
    }
    // The count's last character is the first byte of slot 0.
    long start = std::ftell(f) - 1;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    if (start < 0 || size - start < 8 * n) {
        std::snprintf(why, static_cast<size_t>(whysize), "no book (%s holds fewer than its %li records)", path, n);
        std::fclose(f);
        return 0;
    }
    unsigned char* bytes = new (std::nothrow) unsigned char[static_cast<size_t>(8 * n)];
    BookEntry* entries = new (std::nothrow) BookEntry[static_cast<size_t>(n)];
    bool ok = bytes && entries && std::fseek(f, start, SEEK_SET) == 0 &&
              std::fread(bytes, 8, static_cast<size_t>(n), f) == static_cast<size_t>(n);
    std::fclose(f);
    if (!ok) {
        std::snprintf(why, static_cast<size_t>(whysize), "no book (%s cannot be read into memory)", path);
        delete[] bytes;
        delete[] entries;
        return 0;
    }
    for (long i = 0; i < n; i++)
        entries[i] = {readword(bytes + 8 * i), readword(bytes + 8 * i + 4)};
    delete[] bytes;
    *table = entries;
    *count = static_cast<int>(n);
    std::snprintf(why, static_cast<size_t>(whysize), "book of %li slots", n);
    return 1;
}

// Probes BOOKPROBES slots at most, wrapping at the end: with 10 slots, key 27 tries 7, 8, 9, 0 and
// so on. An unused slot does not end the search.
int findbookslot(const BookEntry* table, int count, uint32_t key, uint32_t lock, int side)
{
    if (table == nullptr || count <= 0)
        return -1;
    uint32_t slot = key % static_cast<uint32_t>(count);
    for (int i = 0; i < BOOKPROBES; i++) {
        const BookEntry& e = table[slot];
        if (e.lock == lock && bookside(e.info) == side)
            return static_cast<int>(slot);
        slot = slot + 1 == static_cast<uint32_t>(count) ? 0 : slot + 1;
    }
    return -1;
}

// Runs through the whole window and keeps the latest match. With 50 slots and home slot 10,
// matches in slots 20 and 5 are met at steps 10, 45 and 60, so the result is 20.
int lastbookslot(const BookEntry* table, int count, uint32_t key, uint32_t lock, int side)
{
    if (table == nullptr || count <= 0)
        return -1;
    int found = -1;
    uint32_t slot = key % static_cast<uint32_t>(count);
    for (int i = 0; i < BOOKPROBES; i++) {
        const BookEntry& e = table[slot];
        if (e.lock == lock && bookside(e.info) == side)
            found = static_cast<int>(slot);
        slot = slot + 1 == static_cast<uint32_t>(count) ? 0 : slot + 1;
    }
    return found;
}

namespace {

// Linear probing from each record's home slot, slot 0 kept for the
// filler; the records go in a fixed order so the table is the same on
// every run.
bool place(const std::vector<BookRecord>& records, uint32_t n, std::vector<BookEntry>* table, std::vector<bool>* used)
{
    table->assign(n, BookEntry{0, 0});
    used->assign(n, false);
    (*used)[0] = true;
    for (const BookRecord& r : records) {
        uint32_t slot = r.key % n;
        int i = 0;
        for (; i < BOOKPROBES && (*used)[slot]; i++)
            slot = slot + 1 == n ? 0 : slot + 1;
        if (i == BOOKPROBES)
            return false;
        (*used)[slot] = true;
        (*table)[slot] = r.entry;
    }
    return true;
}

}  // namespace

bool layoutbook(const std::vector<BookRecord>& records, std::string* file, int* slots, std::string* error)
{
    std::vector<BookRecord> sorted = records;
    // The side before the rest of the info word, whose depth bits lie above
    // it: two records of one position must end up side by side.
    std::sort(sorted.begin(), sorted.end(), [](const BookRecord& a, const BookRecord& b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.entry.lock != b.entry.lock)
            return a.entry.lock < b.entry.lock;
        if (bookside(a.entry.info) != bookside(b.entry.info))
            return bookside(a.entry.info) < bookside(b.entry.info);
        return a.entry.info < b.entry.info;
    });
    for (size_t i = 1; i < sorted.size(); i++)
        if (sorted[i].entry.lock == sorted[i - 1].entry.lock &&
            bookside(sorted[i].entry.info) == bookside(sorted[i - 1].entry.info) &&
            sorted[i].key == sorted[i - 1].key) {
            *error = "two records for one position";
            return false;
        }
    std::vector<BookEntry> table;
    std::vector<bool> used;
    uint32_t first = static_cast<uint32_t>(sorted.size() + sorted.size() / 4 + 2);
    uint32_t last = static_cast<uint32_t>(4 * sorted.size() + 2 * BOOKPROBES + 2);
    for (uint32_t n = first; n <= last; n++) {
        if (!place(sorted, n, &table, &used))
            continue;
        // The filler in slot 0: its first byte ends the count's text, its
        // second (0) stops the reading there. Its lock is no record's lock,
        // so it is found for no position of the book, and its depth field
        // is left 0.
        std::string count = std::to_string(n);
        uint32_t lock = static_cast<unsigned char>(count.back());
        for (uint32_t high = 0;; high++) {
            uint32_t candidate = lock | (high << 16);
            bool taken = false;
            for (const BookRecord& r : sorted)
                taken |= r.entry.lock == candidate;
            if (!taken) {
                lock = candidate;
                break;
            }
        }
        table[0] = {lock, bookinfo(0, 0, 0, 0)};
        file->assign(count, 0, count.size() - 1);
        for (const BookEntry& e : table) {
            putword(file, e.lock);
            putword(file, e.info);
        }
        *slots = static_cast<int>(n);
        return true;
    }
    *error = "the records do not fit any table of " + std::to_string(first) + " to " + std::to_string(last) +
             " slots with each within " + std::to_string(BOOKPROBES) + " slots of its key";
    return false;
}
