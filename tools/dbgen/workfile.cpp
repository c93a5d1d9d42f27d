/*
 * Stores the settled values of a class and its reverse in one file: a padded text header, then the
 * words of each slice in the order pairslices gives. saveworkfile writes such a file from arrays
 * in the table, while loadworkfile maps one and installs views of it. createworkfile instead maps
 * a new file for the table to fill in place, and commitworkfile must follow to give it its final
 * name.
 */
#include "dbgen/workfile.h"

#include <cstring>
#include <filesystem>

#include "files/atomicwrite.h"
#include "notation/shown.h"

namespace {

std::string header(const MaterialClass& c)
{
    return "tolm values 1 class " + classname(c) + "\n";
}

// The header padded with zeros to whole words.
std::vector<char> paddedheader(const MaterialClass& c)
{
    std::string h = header(c);
    // Padding puts the values at a multiple of 8 bytes: a header of 30 characters takes (30 + 7) /
    // 8 * 8 = 32.
    std::vector<char> out((h.size() + 7) / 8 * 8, 0);
    std::memcpy(out.data(), h.data(), h.size());
    return out;
}

// Makes the pair's slices of table views of the words that follow the
// header in file.
void installviews(const MaterialClass& c, const std::shared_ptr<MappedFile>& file, SolvedTable* table)
{
    uint64_t* words = reinterpret_cast<uint64_t*>(file->data() + paddedheader(c).size());
    for (const SliceKey& k : pairslices(c)) {
        uint64_t size = slicesize(k);
        // Each view shares ownership of file, so the mapping lasts at least as long as a slice
        // that uses it.
        table->install(k, ValueArray(size, words, file));
        words += ValueArray::wordsfor(size);
    }
}

}  // namespace

// This order is the file layout, as no offsets are stored: changing it would make existing files
// read as the wrong slices.
std::vector<SliceKey> pairslices(const MaterialClass& c)
{
    std::vector<SliceKey> out;
    MaterialClass r = reverseclass(c);
    bool symmetric = sameclass(c, r);
    for (int br = 0; br <= highestrank(c.nbm); br++)
        for (int wr = 0; wr <= highestrank(c.nwm); wr++) {
            out.push_back({c.nbm, c.nbk, c.nwm, c.nwk, br, wr, 0});
            // A symmetric class is its own reverse, so adding these too would list slices twice.
            if (!symmetric)
                out.push_back({r.nbm, r.nbk, r.nwm, r.nwk, wr, br, 0});
        }
    return out;
}

std::string workfilename(const MaterialClass& c)
{
    return classname(c) + ".values";
}

uint64_t workfilesize(const MaterialClass& c)
{
    uint64_t bytes = paddedheader(c).size();
    for (const SliceKey& k : pairslices(c))
        bytes += ValueArray::wordsfor(slicesize(k)) * 8;
    return bytes;
}

bool saveworkfile(const std::string& path, const MaterialClass& c, const SolvedTable& table, std::string* error)
{
    std::vector<char> h = paddedheader(c);
    std::vector<FilePiece> pieces{{h.data(), h.size()}};
    for (const SliceKey& k : pairslices(c)) {
        const ValueArray* v = table.find(k);
        if (!v) {
            *error = "class " + classname(c) + " is not settled";
            return false;
        }
        // The pieces point at the table's own words, which must stay in place until the write is
        // done.
        pieces.push_back({v->words(), v->wordcount() * 8});
    }
    std::string why;
    if (!writeatomically(path, pieces, &why)) {
        *error = cannot("write", path, why);
        return false;
    }
    return true;
}

bool loadworkfile(const std::string& path, const MaterialClass& c, SolvedTable* table, std::string* error)
{
    std::string why;
    std::shared_ptr<MappedFile> file = MappedFile::open(path, &why);
    if (!file) {
        *error = cannot("read", path, why);
        return false;
    }
    std::vector<char> h = paddedheader(c);
    // The size is compared first, so memcmp does not read past the end of a shorter file. The
    // header tells apart classes whose files have equal size.
    if (file->size() != workfilesize(c) || std::memcmp(file->data(), h.data(), h.size()) != 0) {
        *error = shown(path, 200) + " is not a complete values file of class " + classname(c);
        return false;
    }
    installviews(c, file, table);
    return true;
}

std::shared_ptr<MappedFile> createworkfile(const std::string& path, const MaterialClass& c, SolvedTable* table,
                                           std::string* error)
{
    // Size and header are right from the start, before a value is settled, so the .part name is
    // what marks the file as unfinished.
    std::string why, part = path + ".part";
    std::shared_ptr<MappedFile> file = MappedFile::create(part, workfilesize(c), &why);
    if (!file) {
        std::error_code ec;
        std::filesystem::remove(part, ec);
        *error = cannot("write", part, why);
        return nullptr;
    }
    std::vector<char> h = paddedheader(c);
    std::memcpy(file->data(), h.data(), h.size());
    installviews(c, file, table);
    return file;
}

bool commitworkfile(MappedFile* file, const std::string& path, std::string* error)
{
    std::string why, part = path + ".part";
    std::error_code ec;
    // Syncing comes before the rename, so that the final name is not given to a file whose values
    // failed to reach the disk.
    if (!file->sync(&why)) {
        *error = cannot("write", part, why);
        return false;
    }
    std::filesystem::rename(part, path, ec);
    if (ec) {
        *error = cannot("write", path, ec.message());
        return false;
    }
    return true;
}
