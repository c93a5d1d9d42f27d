// Network files put together byte by byte: a version 2 file from a
// version 1 file's first layer and any stacks, and the small edits the
// refusal tests make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The fixtures the trainer wrote (training/train.py --fixture).
const std::string FIXTURE1 = std::string(TOLM_SOURCE_DIR) + "/tests/net/fixture/";
const std::string FIXTURE4 = std::string(TOLM_SOURCE_DIR) + "/tests/net/fixture-buckets/";
const std::string FIXTUREWIDE = std::string(TOLM_SOURCE_DIR) + "/tests/net/fixture-wide/";
const std::string FIXTURE3 = std::string(TOLM_SOURCE_DIR) + "/tests/net/fixture-v3/";

// Writes v little-endian at byte at; reads it back.
void put32(std::string& s, size_t at, uint32_t v);
uint32_t get32(const std::string& s, size_t at);

// The first layer's width a file's header gives.
int widthof(const std::string& file);

// The checksum made right again after a change, so that the check after it
// is the one that refuses.
void reseal(std::string& s);

// A version 1 file's one stack (its bytes from the second layer's weights
// to the output bias).
std::string stackof(const std::string& version1);

// A stack of zero weights whose output is its bias alone, for a first
// layer of width h1.
std::string constantstack(int32_t bias, int h1 = 128);

// A version 2 file with the header scales and the first layer of a
// version 1 file and these stacks, bucket 0 first; sealed.
std::string bucketedfile(const std::string& version1, const std::vector<std::string>& stacks);

// A file of either version widened to width: each first-layer row and the
// biases get random values for the new neurons, each second-layer row
// zeros for them, so that the new neurons change no score; sealed.
std::string widenedfile(const std::string& file, int width, uint32_t seed);

// A file of zero weights and the usual scales (127, 64, 400) of any width
// and bucket count, in version 1 (buckets 1) or 2; sealed.
std::string zerofile(int width, int buckets, uint32_t version);
