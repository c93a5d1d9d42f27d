#include "checksums/checksumlist.h"

#include <cctype>

#include "checksums/sha256.h"
#include "files/fileopen.h"

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

ChecksumList parsechecksumlist(const std::string& text)
{
    ChecksumList list;
    size_t at = 0;
    for (int number = 1; at < text.size(); number++) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        size_t gap = 0;
        while (gap < line.size() && !blank(line[gap]))
            gap++;
        std::string digest = line.substr(0, gap);
        size_t name = gap;
        while (name < line.size() && blank(line[name]))
            name++;
        if (name < line.size() && line[name] == '*' && name > gap)
            name++;
        std::string file = line.substr(name);
        bool plain = !file.empty() && file.find('/') == std::string::npos && file != "." && file != "..";
        for (char c : file)
            plain = plain && !std::iscntrl(static_cast<unsigned char>(c)) && !blank(c);
        if (name == gap || !ishexdigest(digest) || !plain) {
            list.badlines.push_back(number);
            continue;
        }
        for (char& c : digest)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        list.digests[file] = digest;
    }
    return list;
}

bool readchecksumlist(const std::string& folder, ChecksumList* list, std::string* why)
{
    std::string text;
    if (!readwholefile(folder + "/" + CHECKSUMFILE, MAXCHECKSUMLIST, &text, why))
        return false;
    *list = parsechecksumlist(text);
    return true;
}

std::string checksumline(const std::string& digest, const std::string& name)
{
    return digest + "  " + name + "\n";
}
