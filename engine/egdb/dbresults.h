// Database results, from the side to move's view. 1..3 are also the values
// the data files store.
#pragma once

constexpr int DB_UNKNOWN = 0;  // not covered by the installed database
constexpr int DB_WIN = 1;
constexpr int DB_LOSS = 2;
constexpr int DB_DRAW = 3;
constexpr int DB_NOTLOADED = 4;  // the block is not cached and may not be read
