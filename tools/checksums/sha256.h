// SHA-256, for the checksum list written beside the database files in the
// format `sha256sum -c` reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
public:
    Sha256();
    void update(const void* data, size_t size);
    // The digest as 64 lower-case hex digits; the object is spent after it.
    std::string hexdigest();

private:
    void block(const uint8_t* p);
    uint32_t h_[8];
    uint8_t buffer_[64];
    size_t used_ = 0;
    uint64_t length_ = 0;
};

// The digest of a whole file, or "" when it cannot be read.
std::string sha256file(const std::string& path);

// Whether s is a digest as written: 64 hex digits.
bool ishexdigest(const std::string& s);
