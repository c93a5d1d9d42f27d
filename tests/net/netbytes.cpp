#include "netbytes.h"

#include "net/netformat.h"

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

void reseal(std::string& s)
{
    put32(s, s.size() - 4, netchecksum(reinterpret_cast<const unsigned char*>(s.data()), s.size() - 4));
}

uint32_t get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int k = 0; k < 4; k++)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + k])) << (8 * k);
    return v;
}

int widthof(const std::string& file)
{
    return static_cast<int>(get32(file, 16));
}

std::string stackof(const std::string& version1)
{
    int h1 = widthof(version1);
    return version1.substr(NETHEADERBYTES + netfirstbytes(h1), netstackbytes(h1));
}

std::string constantstack(int32_t bias, int h1)
{
    std::string s(netstackbytes(h1), '\0');
    put32(s, s.size() - 4, static_cast<uint32_t>(bias));
    return s;
}

std::string bucketedfile(const std::string& version1, const std::vector<std::string>& stacks)
{
    std::string s = version1.substr(0, NETHEADERBYTES) + std::string(4, '\0');
    put32(s, 8, NETVERSIONBUCKETS);
    put32(s, NETHEADERBYTES, static_cast<uint32_t>(stacks.size()));
    s += version1.substr(NETHEADERBYTES, netfirstbytes(widthof(version1)));
    for (const std::string& stack : stacks)
        s += stack;
    s += std::string(4, '\0');
    reseal(s);
    return s;
}
