/*
 * Reads and writes checksum lists as text, without opening the files they name. parsechecksumlist
 * does not stop at a bad line but collects the faults beside the good entries, and
 * checksumlistfault later puts the first of them into words. A caller of readchecksumlist needs
 * both steps, as its true only means that the text could be read.
 */
#include "checksums/checksumlist.h"

#include <algorithm>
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
    // Empty lines are counted too, so the numbers in badlines match those an editor shows.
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
        // Cuts the line at its first run of blanks. A line that starts with a blank gets an empty
        // digest and so counts as bad.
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
        // Stripped until none is left: "././db1" becomes "db1".
        while (file.rfind("./", 0) == 0)
            file.erase(0, 2);
        bool plain = !file.empty() && file.find('/') == std::string::npos && file != "." && file != "..";
        for (char c : file)
            plain = plain && !std::iscntrl(static_cast<unsigned char>(c)) && !blank(c);
        if (name == gap || !ishexdigest(digest) || !plain) {
            list.badlines.push_back(number);
            continue;
        }
        // Lower case is how Sha256 writes digests, so the two compare as plain strings.
        for (char& c : digest)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // emplace leaves the first digest in place, and a name listed three times still enters
        // twice only once.
        if (!list.digests.emplace(file, digest).second &&
            std::find(list.twice.begin(), list.twice.end(), file) == list.twice.end())
            list.twice.push_back(file);
    }
    return list;
}

std::string checksumlistfault(const ChecksumList& list)
{
    if (!list.badlines.empty()) {
        std::string fault = "line " + std::to_string(list.badlines.front()) + " is not a digest and a file name";
        if (list.badlines.size() > 1)
            fault += " (nor are " + std::to_string(list.badlines.size() - 1) + " more)";
        return fault;
    }
    if (!list.twice.empty())
        // Names in a list hold no blanks nor control characters.
        return list.twice.front() + " is listed more than once";
    if (list.digests.empty())
        return "it lists no file";
    return "";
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
