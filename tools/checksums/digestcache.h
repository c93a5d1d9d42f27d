// Digests of large files remembered by what stat says of them, so that a
// file is read whole once, not at every start. The stamp is more than the
// size and modification time, which a tool may put back after writing in
// place (touch -r, cp -p, tar): the change time and the inode number,
// which no tool sets, so a file written, replaced or copied over since is
// read again. The cache is a small text file of the user's (one line a
// file, each with a digest of its own); a missing, cut, garbled, foreign or
// ambiguous entry only costs a reading again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a file is as stat sees it: its real path, size, modification and
// change times in nanoseconds, its device and inode numbers.
struct FileStamp {
    std::string path;
    uint64_t size = 0;
    int64_t mtime = 0;
    int64_t ctime = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
};

// The stamp of path (links followed); false and the reason in *why.
bool stampfile(const std::string& path, FileStamp* stamp, std::string* why);

class DigestCache {
public:
    // The cache kept in file; an empty name keeps nothing. A file that is
    // not the user's own, or that others may write, is not read.
    explicit DigestCache(std::string file);

    // The digest remembered for a file of this stamp, "" for none (and
    // when two entries for it disagree).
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
