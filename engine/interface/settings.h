// The engine's three settings, persisted between loads.
#pragma once

extern int hashsize;  // transposition table in MB, as last set or read
extern int dbmbytes;  // database cache in MB, read by the start-up
extern int usebook;   // 0: no book; otherwise how the book move is chosen
