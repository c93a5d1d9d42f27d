// One searched position of a book build, and the work file that keeps the
// finished ones so a stopped build goes on where it was.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "board/position.h"

struct BookResult {
    std::string fen;          // the position and the side to move
    std::vector<int> values;  // each legal move's value, in generation order
    int best = 0;             // the position's value for the side to move
    int depth = 0;            // the depth the search reached
};

// The work file starts with a line naming the build's settings; results of
// other settings are not mixed in. A line cut short by a stop is skipped.
class BookWork {
public:
    // Reads path if it exists; false with the reason when it was written
    // with other settings or cannot be read or opened for appending.
    bool open(const std::string& path, const std::string& settings, std::string* error);
    const BookResult* find(const std::string& fen) const;
    // Appends a result and flushes it to the file.
    bool add(const BookResult& r);
    size_t size() const { return results_.size(); }
    void close();

private:
    std::map<std::string, BookResult> results_;
    FILE* file_ = nullptr;
};

// "FEN best depth v1 v2 ...", the line of a result.
std::string formatresult(const BookResult& r);
bool parseresult(const std::string& line, BookResult* r);
