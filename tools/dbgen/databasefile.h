// One database file pair: dbN.idx, the text index of every slice with N
// pieces (of one class pair for the 8-piece files db8_XXXX), and dbN.cpr,
// their coded values in 1024-byte blocks. Slices follow each other without a
// gap, the next starting inside the block where the last one ended.
#pragma once

#include <string>
#include <vector>

#include "dbgen/materialclass.h"
#include "dbgen/slicecoder.h"

// The slices a lookup can ask for, in the order the files hold them: at
// most maxperside pieces and at least one a side, colours as the lookup
// orients them.
std::vector<SliceKey> storedslices(int pieces, int maxperside);

struct FileFigures {
    int blocks = 0;          // blocks of the data file
    int slices = 0;          // slices in the index
    int singlevalue = 0;     // slices held by their one value
    uint64_t positions = 0;  // indices covered, free ones included
    uint64_t bytes = 0;      // length of the data file
    int largestslice = 0;    // most blocks a slice spans
};

// The index text and the data bytes of the slices. Fails (with the reason)
// when a slice would need more block entries than a reader of this piece
// count accepts.
bool layoutfiles(int pieces, const std::vector<SliceKey>& keys, const std::vector<CodedSlice>& coded,
                 std::string* index, std::vector<uint8_t>* data, FileFigures* figures, std::string* error);

std::string indexfilename(int pieces);  // "db6.idx"
std::string datafilename(int pieces);   // "db6.cpr"

// A file pair of an installation.
struct DatabaseFile {
    std::string stem;  // "db6", "db8_2231"
    int pieces;
    bool oneclass;  // the slices of one class only: the 8-piece files
    MaterialClass c;
    // Most pieces a side of the installation the file belongs to: a
    // numbered file holds more slices in a 7-piece set (4 against 1 in db5)
    // than the same file in a 6-piece one.
    int maxperside;
    std::string index() const { return stem + ".idx"; }
    std::string data() const { return stem + ".cpr"; }
};

// The files of an installation up to lastfile pieces in the order the
// engine numbers their blocks: db2 .. db7, then for 8 the fifteen class
// files in the engine's order.
std::vector<DatabaseFile> installationfiles(int lastfile);

// The file that holds the slices of pair c in a set ending at that many
// pieces.
DatabaseFile fileofpair(const MaterialClass& c);

// The slices of the file, in the order it holds them, as its installation
// stores them.
std::vector<SliceKey> fileslices(const DatabaseFile& f);
