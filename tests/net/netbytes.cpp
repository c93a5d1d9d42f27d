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

std::string stackof(const std::string& version1)
{
    return version1.substr(NETHEADERBYTES + NETFIRSTBYTES, NETSTACKBYTES);
}

std::string constantstack(int32_t bias)
{
    std::string s(NETSTACKBYTES, '\0');
    put32(s, NETSTACKBYTES - 4, static_cast<uint32_t>(bias));
    return s;
}

std::string bucketedfile(const std::string& version1, const std::vector<std::string>& stacks)
{
    std::string s = version1.substr(0, NETHEADERBYTES) + std::string(4, '\0');
    put32(s, 8, NETVERSIONBUCKETS);
    put32(s, NETHEADERBYTES, static_cast<uint32_t>(stacks.size()));
    s += version1.substr(NETHEADERBYTES, NETFIRSTBYTES);
    for (const std::string& stack : stacks)
        s += stack;
    s += std::string(4, '\0');
    reseal(s);
    return s;
}
