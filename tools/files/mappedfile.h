// A whole file mapped into memory: the system reads its pages in as they
// are touched and may drop them again, so a file larger than the memory
// free can be worked on as an array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class MappedFile {
public:
    // An existing regular file, read-only. On failure null, *why the reason.
    static std::shared_ptr<MappedFile> open(const std::string& path, std::string* why);
    // A new file of size bytes, all zero, read-write (an old one is
    // replaced). On failure null, *why the reason.
    static std::shared_ptr<MappedFile> create(const std::string& path, size_t size, std::string* why);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

    // Writes what was changed back to the file and waits until it is there.
    bool sync(std::string* why);

private:
    MappedFile() = default;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    int fd_ = -1;
};

// Bytes free for this user on the file system that holds path, or -1 when
// the system does not tell.
int64_t freebytes(const std::string& path);
