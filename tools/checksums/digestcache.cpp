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
// another layout, and is read as empty.
constexpr const char* HEADER = "tolm file digests 1\n";

constexpr size_t MAXCACHEFILE = 1 << 20;

// A whole decimal number that fits; false for anything else.
template <class Number>
bool readnumber(const std::string& s, Number* value)
{
    const char* end = s.data() + s.size();
    auto [at, error] = std::from_chars(s.data(), end, *value);
    return !s.empty() && error == std::errc() && at == end;
}

// "DIGEST SIZE MTIME PATH"; false for anything else.
bool parseline(const std::string& line, FileStamp* stamp, std::string* digest)
{
    size_t a = line.find(' ');
    size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
    if (c == std::string::npos)
        return false;
    std::string d = line.substr(0, a), path = line.substr(c + 1);
    if (!ishexdigest(d) || !readnumber(line.substr(a + 1, b - a - 1), &stamp->size) ||
        !readnumber(line.substr(b + 1, c - b - 1), &stamp->mtime) || path.empty() || path[0] != '/')
        return false;
    *digest = d;
    stamp->path = path;
    return true;
}

std::vector<std::pair<FileStamp, std::string>> readcache(const std::string& file)
{
    std::vector<std::pair<FileStamp, std::string>> out;
    std::string text, why;
    if (!readwholefile(file, MAXCACHEFILE, &text, &why) || text.rfind(HEADER, 0) != 0)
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
    return a.path == b.path && a.size == b.size && a.mtime == b.mtime;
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
    for (const std::vector<Entry>* list : {&added_, &known_})
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if (samestamp(it->stamp, stamp))
                return it->digest;
    return "";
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
    for (size_t i = first; i < lines.size(); i++)
        text += lines[i].digest + " " + std::to_string(lines[i].stamp.size) + " " +
                std::to_string(lines[i].stamp.mtime) + " " + lines[i].stamp.path + "\n";
    bool ok = writeatomically(file_, text.data(), text.size(), why);
    close(lock);
    if (ok) {
        known_.insert(known_.end(), added_.begin(), added_.end());
        added_.clear();
    }
    return ok;
}
