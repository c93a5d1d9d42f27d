/*
 * Finds a file by comparing the name with the folder's entries, then reads the match whole.
 */
#include "serve/assetfolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

bool readfolderasset(const std::string& folder, const std::string& name, std::string* content)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A name with a slash, such as "../x", equals no entry's filename and ends in false; dot
        // files are passed over.
        if (it->path().filename().string() != name || name.empty() || name[0] == '.')
            continue;
        if (!it->is_regular_file(ec))
            return false;
        std::ifstream in(it->path(), std::ios::binary);
        if (!in.is_open())
            return false;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        *content = bytes.str();
        return true;
    }
    return false;
}
