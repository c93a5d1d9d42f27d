// Writing a game into a PDN file that other games, and other running tolm
// commands, share. Every write takes the file's lock (flock) and looks at
// the file as it is then: a game written (or read) before is rewritten in
// place only while the file still holds the bytes written (or read) then
// where they were, the games after it kept; otherwise the game is added
// after whatever the file holds now, so that no other game is ever cut. Only system calls and no allocation: a signal
// handler may call it.
#pragma once

#include <cstddef>

// Writes text (a game) into the PDN file at path, made when missing, in
// place of previous (size bytes) at offset when the file still holds
// exactly those there (what follows them moves along), else after the
// file's games, a blank line apart. Returns
// the offset the game starts at, or -1 with errno set (EINVAL: not a
// regular file).
long writegame(const char* path, long offset, const char* previous, size_t previoussize, const char* text, size_t size);
