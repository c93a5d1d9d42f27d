// How much memory this process may use: the machine's, or less where a
// control group (a batch scheduler's job, a container) limits it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

inline uint64_t usablememory()
{
    long pages = sysconf(_SC_PHYS_PAGES), pagesize = sysconf(_SC_PAGESIZE);
    uint64_t bytes = pages > 0 && pagesize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pagesize) : 0;
    // cgroup v2, then v1; "max" or an absurd figure means no limit.
    for (const char* path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::ifstream in(path);
        std::string text;
        if (in >> text && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
            uint64_t limit = std::stoull(text);
            if (limit > 0 && (bytes == 0 || limit < bytes))
                bytes = limit;
        }
    }
    return bytes;
}
