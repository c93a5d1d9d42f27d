// The range of a search thread count here, as every message states it:
// "1 to N (the processors this process may use)".
#pragma once

#include <string>

int maxthreadshere();
std::string threadrange();
