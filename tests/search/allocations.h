// The number of allocations the program has made so far, so that a search
// can be shown to make none.
#pragma once

long allocationcount();
