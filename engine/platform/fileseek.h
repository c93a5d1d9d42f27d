// Seeking and telling in files past 2 GB: the standard fseek takes a long,
// which is 32 bits on Windows.
#pragma once

#include <cstdint>
#include <cstdio>

inline int seekfile(FILE* f, int64_t offset)
{
#ifdef _WIN32
    return _fseeki64(f, offset, SEEK_SET);
#else
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET);
#endif
}

// The length of the file, from its end; -1 when it cannot be had. The file
// position is left at the end.
inline int64_t filelength(FILE* f)
{
#ifdef _WIN32
    return _fseeki64(f, 0, SEEK_END) == 0 ? _ftelli64(f) : -1;
#else
    return fseeko(f, 0, SEEK_END) == 0 ? static_cast<int64_t>(ftello(f)) : -1;
#endif
}
