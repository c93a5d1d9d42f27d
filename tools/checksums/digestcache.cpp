#include "checksums/digestcache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "checksums/sha256.h"
#include "files/atomicwrite.h"
#include "files/fileopen.h"

namespace {

// The first line: a file that does not start so is someone else's, or of
// another layout (the first, without change times and entry digests), and
// is read as empty.
constexpr const char* HEADER = "tolm file digests 2\n";

constexpr size_t MAXCACHEFILE = 1 << 20;

// The hex digits of an entry's own digest.
constexpr size_t CHECKSIZE = 16;

// A whole decimal number that fits; false for anything else.
template <class Number>
bool readnumber(const std::string& s, Number* value)
{
    const char* end = s.data() + s.size();
    auto [at, error] = std::from_chars(s.data(), end, *value);
    return !s.empty() && error == std::errc() && at == end;
}

// The entry as a line holds it, without its own digest.
std::string entrytext(const FileStamp& stamp, const std::string& digest)
{
    return digest + " " + std::to_string(stamp.size) + " " + std::to_string(stamp.mtime) + " " +
           std::to_string(stamp.ctime) + " " + std::to_string(stamp.device) + " " + std::to_string(stamp.inode) + " " +
           stamp.path;
}

std::string entrycheck(const std::string& text)
{
    Sha256 h;
    h.update(text.data(), text.size());
    return h.hexdigest().substr(0, CHECKSIZE);
}

// "CHECK DIGEST SIZE MTIME CTIME DEVICE INODE PATH", CHECK the first
// digits of the SHA-256 of the rest; false for anything else.
bool parseline(const std::string& line, FileStamp* stamp, std::string* digest)
{
    if (line.size() < CHECKSIZE + 1 || line[CHECKSIZE] != ' ')
        return false;
    std::string rest = line.substr(CHECKSIZE + 1);
    if (line.compare(0, CHECKSIZE, entrycheck(rest)) != 0)
        return false;
    std::vector<std::string> words;
    size_t at = 0;
    for (int i = 0; i < 6; i++) {
        size_t space = rest.find(' ', at);
        if (space == std::string::npos)
            return false;
        words.push_back(rest.substr(at, space - at));
        at = space + 1;
    }
    std::string path = rest.substr(at);
    if (!ishexdigest(words[0]) || !readnumber(words[1], &stamp->size) || !readnumber(words[2], &stamp->mtime) ||
        !readnumber(words[3], &stamp->ctime) || !readnumber(words[4], &stamp->device) ||
        !readnumber(words[5], &stamp->inode) || path.empty() || path[0] != '/')
        return false;
    *digest = words[0];
    stamp->path = path;
    return true;
}

// Whether the cache may be trusted: the user's own file, written by nobody
// else. One that is missing is fine (there is nothing in it).
bool ownfile(const std::string& file)
{
    struct stat s;
    if (lstat(file.c_str(), &s) != 0)
        return true;
    return S_ISREG(s.st_mode) && s.st_uid == geteuid() && (s.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::vector<std::pair<FileStamp, std::string>> readcache(const std::string& file)
{
    std::vector<std::pair<FileStamp, std::string>> out;
    std::string text, why;
    if (!ownfile(file) || !readwholefile(file, MAXCACHEFILE, &text, &why) || text.rfind(HEADER, 0) != 0)
        return out;
    size_t at = std::strlen(HEADER);
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A line cut short (a full disk) is no line.
        if (end == std::string::npos)
            break;
        FileStamp stamp;
        std::string digest;
        if (parseline(text.substr(at, end - at), &stamp, &digest))
            out.emplace_back(stamp, digest);
        at = end + 1;
    }
    return out;
}

bool samestamp(const FileStamp& a, const FileStamp& b)
{
    return a.path == b.path && a.size == b.size && a.mtime == b.mtime && a.ctime == b.ctime && a.device == b.device &&
           a.inode == b.inode;
}

}  // namespace

bool stampfile(const std::string& path, FileStamp* stamp, std::string* why)
{
    struct stat s;
    if (stat(path.c_str(), &s) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (ec) {
        *why = ec.message();
        return false;
    }
    stamp->path = real.string();
    stamp->size = static_cast<uint64_t>(s.st_size);
    stamp->mtime = static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    stamp->ctime = static_cast<int64_t>(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
    stamp->device = static_cast<uint64_t>(s.st_dev);
    stamp->inode = static_cast<uint64_t>(s.st_ino);
    return true;
}

DigestCache::DigestCache(std::string file) : file_(std::move(file))
{
    if (file_.empty())
        return;
    for (auto& [stamp, digest] : readcache(file_))
        known_.push_back({stamp, digest});
}

std::string DigestCache::find(const FileStamp& stamp) const
{
    // What this process read itself comes first.
    for (auto it = added_.rbegin(); it != added_.rend(); ++it)
        if (samestamp(it->stamp, stamp))
            return it->digest;
    std::string found;
    for (const Entry& e : known_)
        if (samestamp(e.stamp, stamp)) {
            if (!found.empty() && found != e.digest)
                return "";
            found = e.digest;
        }
    return found;
}

void DigestCache::remember(const FileStamp& stamp, const std::string& digest)
{
    // A path that a line cannot hold is not remembered.
    if (!ishexdigest(digest) || stamp.path.empty() || stamp.path[0] != '/' ||
        stamp.path.find('\n') != std::string::npos)
        return;
    added_.push_back({stamp, digest});
}

bool DigestCache::save(std::string* why)
{
    if (file_.empty() || added_.empty())
        return true;
    namespace fs = std::filesystem;
    fs::path folder = fs::path(file_).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        *why = ec.message();
        return false;
    }
    // The folder is locked, never the file, which is replaced by a rename.
    int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0) {
        *why = std::strerror(errno);
        return false;
    }
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::vector<Entry> lines;
    for (auto& [stamp, digest] : readcache(file_)) {
        bool replaced = false;
        for (const Entry& e : added_)
            replaced = replaced || e.stamp.path == stamp.path;
        if (!replaced)
            lines.push_back({stamp, digest});
    }
    lines.insert(lines.end(), added_.begin(), added_.end());
    size_t first = lines.size() > MAXREMEMBERED ? lines.size() - MAXREMEMBERED : 0;
    std::string text = HEADER;
    for (size_t i = first; i < lines.size(); i++) {
        std::string entry = entrytext(lines[i].stamp, lines[i].digest);
        text += entrycheck(entry) + " " + entry + "\n";
    }
    bool ok = writeatomically(file_, text.data(), text.size(), why);
    close(lock);
    if (ok) {
        known_.insert(known_.end(), added_.begin(), added_.end());
        added_.clear();
    }
    return ok;
}
