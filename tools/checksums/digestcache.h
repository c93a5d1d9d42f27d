// Digests of large files remembered by their size and modification time,
// so that a file is read whole once, not at every start: a file changed
// since has another modification time (or size) and is read again. The
// cache is a small text file of the user's (one line a file); a missing,
// cut or garbled one only costs a reading again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a file is as stat sees it: its real path, size and modification
// time in nanoseconds.
struct FileStamp {
    std::string path;
    uint64_t size = 0;
    int64_t mtime = 0;
};

// The stamp of path (links followed); false and the reason in *why.
bool stampfile(const std::string& path, FileStamp* stamp, std::string* why);

class DigestCache {
public:
    // The cache kept in file; an empty name keeps nothing.
    explicit DigestCache(std::string file);

    // The digest remembered for a file of this stamp, "" for none.
    std::string find(const FileStamp& stamp) const;

    // Remembers a digest taken of the file as stamped before it was read.
    void remember(const FileStamp& stamp, const std::string& digest);

    // Writes what was remembered since into the file as it is now (other
    // processes may have added to it), under a lock on its folder, which it
    // makes. True when there was nothing to write.
    bool save(std::string* why);

private:
    struct Entry {
        FileStamp stamp;
        std::string digest;
    };
    std::string file_;
    std::vector<Entry> known_, added_;
};

// The most files a cache remembers; the oldest lines go first.
constexpr size_t MAXREMEMBERED = 1000;
