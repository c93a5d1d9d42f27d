// The page's files, compiled into the command from serve/assets/ so that
// the server never reads a path a request names.
#pragma once

#include <cstddef>
#include <string>

struct Asset {
    const char* path;  // "/app.js"
    const unsigned char* data;
    size_t size;
};

// The asset served at path, or null.
const Asset* findasset(const std::string& path);

// The Content-Type a page file is served with, from its name's extension.
const char* assettype(const std::string& name);
