// Book files for the tests: records of real positions, files laid out by
// the book writer or slot by slot, and loading them as the start-up does.
// Every folder lies below a temporary root of this program's own, which is
// also where the engine keeps its settings while the tests run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "board/position.h"
#include "book/bookformat.h"

// A fresh, empty folder below the root.
std::string newfolder();

// Starts the engine once, from a folder with neither a book nor a database.
void startengine();

void enterfolder(const std::string& folder, std::string* previous);
void leavefolder(const std::string& previous);

// Runs body with folder as the working directory, then goes back.
template <typename F>
void infolder(const std::string& folder, F body)
{
    std::string previous;
    enterfolder(folder, &previous);
    body();
    leavefolder(previous);
}

// Writes bytes as engines/book.bin of a new folder and returns the folder.
std::string bookfolder(const std::string& bytes);

// Loads bytes as the book, replacing the one loaded; text receives what the
// loader writes into its buffer ("" when it writes nothing).
void installbook(const std::string& bytes, std::string* text = nullptr);

// The record of p with colour to move: its keys, the move's index in
// generation order, the value and the depth.
BookRecord recordof(const Position& p, int colour, int move, int value, int depth);

// The file the book writer makes of records, and its slot count.
std::string layout(const std::vector<BookRecord>& records, int* slots = nullptr);

// A file of the given slot count written slot by slot, independently of the
// book writer: each record at the first free slot at or after home + offset
// (home is the record's key mod slots), the rest empty, slot 0 the filler
// that ends the count's text.
struct Placed {
    BookRecord record;
    int offset;
};
std::string rawbook(int slots, const std::vector<Placed>& placed, std::vector<int>* where = nullptr);

// The legal moves of p in generation order, and the position after one.
std::vector<Move> movesof(const Position& p, int colour);
Position after(const Position& p, const Move& m);
std::string textof(const Move& m, const Position& p, int colour);
