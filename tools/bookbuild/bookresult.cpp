/*
 * Turns results into lines of text and back, and keeps them in a map backed by an append-only
 * file. open loads the whole lines of an earlier build and leaves the file ready for appending;
 * add then updates both map and file, and find looks only at the map. BookWork does no locking, so
 * threads sharing one must take turns.
 */
#include "bookbuild/bookresult.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/fileopen.h"
#include "notation/shown.h"

std::string formatresult(const BookResult& r)
{
    std::ostringstream line;
    line << r.fen << ' ' << r.best << ' ' << r.depth << ' ' << r.values.size();
    for (int v : r.values)
        line << ' ' << v;
    return line.str();
}

// Strict, so that a damaged line is refused: the count must match the values, and nothing may
// follow them. The bound of 64 is checked before the count sizes the vector. On false, *r may be
// partly filled.
bool parseresult(const std::string& line, BookResult* r)
{
    std::istringstream in(line);
    size_t n = 0;
    if (!(in >> r->fen >> r->best >> r->depth >> n) || n > 64)
        return false;
    r->values.assign(n, 0);
    for (int& v : r->values)
        if (!(in >> v))
            return false;
    std::string rest;
    return !(in >> rest);
}

bool BookWork::open(const std::string& path, const std::string& settings, std::string* error)
{
    results_.clear();
    // A FIFO or a device in the work file's place would block or never end.
    std::error_code ec;
    std::string why;
    if (std::filesystem::exists(path, ec) && !isregularfile(path, &why)) {
        *error = cannot("read", path, why);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bool fresh = !in;
    bool cut = false;
    if (in) {
        std::string line;
        if (!std::getline(in, line) || line != settings) {
            *error = shown(path, 200) + " was written by a build with other settings (" + shown(line) +
                     "); remove it or build with those";
            return false;
        }
        // The last line may be cut short: only whole lines count.
        while (std::getline(in, line)) {
            BookResult r;
            // getline meets the end of the file only on a line without its newline. Such a line is
            // dropped even if it parses, since its last number may lack digits: -12 cut to -1
            // still reads well.
            cut = in.eof();
            if (!cut && parseresult(line, &r))
                results_[r.fen] = r;
        }
    }
    file_ = fopenforwriting(path, "a", false, &why);
    if (file_ == nullptr) {
        *error = cannot("write", path, why);
        return false;
    }
    if (fresh)
        std::fprintf(file_, "%s\n", settings.c_str());
    // What follows a cut line starts on a line of its own.
    if (cut)
        std::fprintf(file_, "\n");
    std::fflush(file_);
    return true;
}

// The pointer leads into the map: open makes it invalid, and an add for the same position changes
// what it shows.
const BookResult* BookWork::find(const std::string& fen) const
{
    auto it = results_.find(fen);
    return it == results_.end() ? nullptr : &it->second;
}

bool BookWork::add(const BookResult& r)
{
    // The map takes the result even when the file cannot, so false speaks of the file alone.
    results_[r.fen] = r;
    if (file_ == nullptr)
        return false;
    std::fprintf(file_, "%s\n", formatresult(r).c_str());
    return std::fflush(file_) == 0;
}

void BookWork::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}
