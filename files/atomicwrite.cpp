/*
 * Bytes go to path plus ".part", which replaces path only once write, flush and close have all
 * succeeded.
 */
#include "files/atomicwrite.h"

#include <cstdio>
#include <filesystem>

bool writeatomically(const std::string& path, const void* bytes, size_t size, std::string* error)
{
    std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + temporary;
        return false;
    }
    bool ok = std::fwrite(bytes, 1, size, f) == size;
    ok = std::fflush(f) == 0 && ok;
    // The call stands before ok so that the file is closed even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temporary, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(temporary, ec);
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
