// The checker's own reading of database files: a strict parser of the index
// text and a decoder of whole slices, written from the file layout and not
// from the generator's arrays, so that what it checks is what a reader of
// the files will find.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbgen/valuearray.h"
#include "egdb/positionindex.h"

struct IndexedSlice {
    SliceKey key;
    int single = 0;  // 1..3 for a slice of one value
    int firstblock = 0;
    int startbyte = 0;
    std::vector<uint32_t> index;  // index[0] is 0
    int line = 0;                 // in the index file
};

// Parses an index file: every line a slice header followed by its one value
// or by firstblock/startbyte and the ascending block starts. Fails with the
// line of the first fault.
bool readindexfile(const std::string& path, std::vector<IndexedSlice>* slices, std::string* error);
// The same for the text of an index file; name is the file's for messages.
bool readindextext(const std::string& text, const std::string& name, std::vector<IndexedSlice>* slices,
                   std::string* error);

// Decodes the values of a slice from the data file's bytes, checking that
// each block but the last ends exactly where the next begins and that the
// bytes cover the whole slice without leaving the file.
bool decodeslice(const IndexedSlice& slice, const uint8_t* data, size_t size, ValueArray* values, std::string* error);
inline bool decodeslice(const IndexedSlice& slice, const std::vector<uint8_t>& data, ValueArray* values,
                        std::string* error)
{
    return decodeslice(slice, data.data(), data.size(), values, error);
}

// The value of position i (below the slice's size) read from the blocks
// alone, for a slice whose layout decodeslice has passed: its block by
// bisection of the block starts, its byte by a scan from the block's nearer
// end. For sets too large to decode whole.
int blockvalue(const IndexedSlice& slice, const uint8_t* data, uint64_t i);
