#include "files/atomicwrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/fileopen.h"

bool writeatomically(const std::string& path, const void* bytes, size_t size, std::string* why)
{
    return writeatomically(path, std::vector<FilePiece>{{bytes, size}}, why);
}

bool writeatomically(const std::string& path, const std::vector<FilePiece>& pieces, std::string* why)
{
    // Only a file is replaced: a rename over a device or a FIFO would put a
    // file in its place (as root, /dev/full).
    if (!replaceable(path, why))
        return false;
    std::string temporary = path + ".part";
    FILE* f = fopenforwriting(temporary, "wb", false, why);
    if (!f)
        return false;
    bool ok = true;
    for (const FilePiece& p : pieces)
        ok = ok && std::fwrite(p.bytes, 1, p.size, f) == p.size;
    ok = std::fflush(f) == 0 && ok;
    int failure = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temporary, path, ec);
    if (!ok || ec) {
        *why = ec ? ec.message() : std::strerror(failure);
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}
