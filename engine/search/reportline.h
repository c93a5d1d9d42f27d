// The line the host shows while the engine thinks.
#pragma once

// Writes into reporttext: nominal depth (depth in quarter plies), deepest
// ply, mean leaf depth, elapsed seconds, the value text, nodes and speed,
// database share and the variation text.
void writereport(int depth, double elapsed, const char* valuetext, const char* pvtext);
