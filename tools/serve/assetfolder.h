// The page's files read from a folder at each request, for whoever edits
// the page (tolm serve --assets DIR in a debug build): an edit shows on
// reload, without a rebuild.
#pragma once

#include <string>

// The regular file of folder whose name is exactly name ("app.js"), read
// whole; false when the folder holds none. The name is looked for among
// the folder's entries and never used as a path, so no request reaches
// beyond the folder.
bool readfolderasset(const std::string& folder, const std::string& name, std::string* content);
