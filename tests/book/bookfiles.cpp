/*
 * Gives the book tests a private directory tree and turns records or raw bytes into a loaded book.
 * The root is made once and passed to child processes through the environment; later folders hang
 * below it. The bytes come from layout or rawbook, bookfolder stores them, and installbook
 * switches the working directory there before loading, because the loader looks for
 * engines/book.bin relative to it. Building a record goes through the global hash keys, so
 * recordof overwrites whatever keys were there.
 */
#include "bookfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "board/movetext.h"
#include "book/book.h"
#include "interface/initengine.h"
#include "interface/textbuffer.h"
#include "support/files.h"

namespace {

std::string root;

// Made before the first test; a test that runs in a new process of its own
// (a death test) finds it made and shares it.
class BookRoot : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A process that inherits the root leaves owner false, so its TearDown does not delete
        // folders the first process still uses.
        if (const char* inherited = std::getenv("TOLM_TEST_BOOKROOT")) {
            root = inherited;
            return;
        }
        char dir[] = "/tmp/tolmbookXXXXXX";
        // mkdtemp replaces the X's in place, hence the writable array. On failure the assertion
        // leaves SetUp with owner still false, and nothing is removed later.
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        owner = true;
        setenv("TOLM_TEST_BOOKROOT", dir, 1);
        std::filesystem::create_directories(root + "/config");
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    }
    void TearDown() override
    {
        if (owner)
            std::filesystem::remove_all(root);
    }

private:
    bool owner = false;
};

// Registered during static initialisation, before the tests run; googletest takes ownership of the
// object and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new BookRoot);

void putword(std::string* s, uint32_t w)
{
    // Low byte first: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; i++)
        s->push_back(static_cast<char>((w >> (8 * i)) & 0xff));
}

}  // namespace

std::string newfolder()
{
    std::string pattern = root + "/caseXXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a folder below " << root;
    return pattern;
}

void enterfolder(const std::string& folder, std::string* previous)
{
    *previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
}

void leavefolder(const std::string& previous)
{
    std::filesystem::current_path(previous);
}

void startengine()
{
    if (enginestarted)
        return;
    infolder(newfolder(), [] {
        char text[TEXTSIZE];
        initengine(text);
    });
}

std::string bookfolder(const std::string& bytes)
{
    std::string folder = newfolder();
    writefile(folder + "/engines/book.bin", bytes);
    return folder;
}

void installbook(const std::string& bytes, std::string* text)
{
    char buffer[TEXTSIZE] = "";
    infolder(bookfolder(bytes), [&] { loadbook(buffer); });
    if (text != nullptr)
        *text = buffer;
}

BookRecord recordof(const Position& p, int colour, int move, int value, int depth)
{
    // The keys arrive in the globals hashkey and hashlock and do not depend on colour, so records
    // for both sides of one position share key and lock and differ in the side held in info.
    computehashkeys(p);
    return BookRecord{hashkey, BookEntry{hashlock, bookinfo(move, value, booksideof(colour), depth)}};
}

std::string layout(const std::vector<BookRecord>& records, int* slots)
{
    std::string file, error;
    int n = 0;
    if (!layoutbook(records, &file, &n, &error))
        ADD_FAILURE() << "the book writer failed: " << error;
    if (slots != nullptr)
        *slots = n;
    return file;
}

std::string rawbook(int slots, const std::vector<Placed>& placed, std::vector<int>* where)
{
    std::vector<BookEntry> table(static_cast<size_t>(slots), BookEntry{0, 0});
    std::vector<bool> used(static_cast<size_t>(slots), false);
    std::string count = std::to_string(slots);
    // The count's last digit is the first byte of slot 0; the 0 after it
    // ends the count.
    table[0] = BookEntry{static_cast<unsigned char>(count.back()), 0};
    used[0] = true;
    for (const Placed& p : placed) {
        // With 100 slots, key 298 and offset 5 the search starts at (98 + 5) % 100 = 3.
        int slot = static_cast<int>((p.record.key % static_cast<uint32_t>(slots) + static_cast<uint32_t>(p.offset)) %
                                    static_cast<uint32_t>(slots));
        // Ends only at a free slot, so placed must hold fewer records than slots, slot 0 being
        // taken already.
        while (used[static_cast<size_t>(slot)])
            slot = (slot + 1) % slots;
        used[static_cast<size_t>(slot)] = true;
        table[static_cast<size_t>(slot)] = p.record.entry;
        if (where != nullptr)
            where->push_back(slot);
    }
    // For 1234 slots the file starts with "123", and the table's first byte supplies the 4.
    std::string file = count.substr(0, count.size() - 1);
    for (const BookEntry& e : table) {
        putword(&file, e.lock);
        putword(&file, e.info);
    }
    return file;
}

std::vector<Move> movesof(const Position& p, int colour)
{
    Move list[MAXMOVES];
    int n = legalmoves(p, colour, list);
    return std::vector<Move>(list, list + n);
}

Position after(const Position& p, const Move& m)
{
    Position q = p;
    domove(q, m);
    return q;
}

std::string textof(const Move& m, const Position& p, int colour)
{
    char text[MOVETEXTSIZE];
    movetotext(m, p, colour, text);
    return text;
}
