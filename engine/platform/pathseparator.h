// The folder separator in the paths of the engine's data files, which lie
// below the working directory: a backslash on Windows, a slash elsewhere.
// Written between string literals: "db" PATHSEP "db2.idx".
#pragma once

#ifdef _WIN32
#define PATHSEP "\\"
#else
#define PATHSEP "/"
#endif
