/*
 * Builds and patches network files held as byte strings, for tests that need exact contents to
 * parse. Everything here shares one layout: the magic in bytes 0 to 7, 32-bit header fields from
 * byte 8, the bucket count at 44 in version 2, then the first layer, the stacks and a four-byte
 * checksum. The builders assemble those parts in file order, append four zero bytes and call
 * reseal last, since a change made after it leaves the checksum stale.
 */
#include "netbytes.h"

#include <random>

#include "net/netformat.h"

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

void reseal(std::string& s)
{
    // The sum covers everything but the last four bytes, which it overwrites, so a new file needs
    // four placeholder bytes there first.
    put32(s, s.size() - 4, netchecksum(reinterpret_cast<const unsigned char*>(s.data()), s.size() - 4));
}

uint32_t get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended where char
    // is signed, filling the higher bytes with ones.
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
    // For width 128 this takes 5,412 bytes from offset 44 + 33,024 = 33,068, leaving out the
    // checksum.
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
    // The extra four bytes hold the bucket count, so the first layer moves from offset 44 to 48.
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

std::string widenedfile(const std::string& file, int width, uint32_t seed)
{
    const int narrow = widthof(file);
    const bool version2 = get32(file, 8) == NETVERSIONBUCKETS;
    const int buckets = version2 ? static_cast<int>(get32(file, NETHEADERBYTES)) : 1;
    const size_t header = version2 ? NETHEADERBYTESBUCKETS : NETHEADERBYTES;
    std::mt19937 rng(seed);
    // Weights of up to 300 and biases of up to 200: 24 pieces stay inside
    // 16 bits, and the new neurons are far from silent.
    auto random16 = [&rng](int bound) {
        int v = static_cast<int>(rng() % (2 * bound + 1)) - bound;
        std::string two(2, '\0');
        two[0] = static_cast<char>(v & 0xFF);
        two[1] = static_cast<char>((v >> 8) & 0xFF);
        return two;
    };
    std::string s = file.substr(0, header);
    put32(s, 16, static_cast<uint32_t>(width));
    size_t at = header;
    // The offset at walks the narrow file, whose 16-bit weights lie row by row; after the last row
    // it stands at the biases.
    for (int i = 0; i < NETINPUTS; i++, at += 2 * narrow) {
        s += file.substr(at, 2 * narrow);
        for (int h = narrow; h < width; h++)
            s += random16(300);
    }
    s += file.substr(at, 2 * narrow);
    at += 2 * narrow;
    for (int h = narrow; h < width; h++)
        s += random16(200);
    for (int b = 0; b < buckets; b++) {
        for (int j = 0; j < NETH2; j++, at += narrow)
            s += file.substr(at, narrow) + std::string(width - narrow, '\0');
        // What follows the second layer's weights does not depend on the width: 5,412 - 32 * 128 =
        // 1,316 bytes.
        const size_t rest = netstackbytes(narrow) - static_cast<size_t>(NETH2) * narrow;
        s += file.substr(at, rest);
        at += rest;
    }
    s += std::string(4, '\0');
    reseal(s);
    return s;
}

std::string zerofile(int width, int buckets, uint32_t version)
{
    std::string s(NETMAGIC, sizeof NETMAGIC);
    s += std::string(version == NETVERSIONBUCKETS ? NETHEADERBYTESBUCKETS - 8 : NETHEADERBYTES - 8, '\0');
    const uint32_t fields[] = {version, NETINPUTS, static_cast<uint32_t>(width), NETH2, NETH3, 1, 127, 64, 400};
    for (size_t k = 0; k < 9; k++)
        put32(s, 8 + 4 * k, fields[k]);
    if (version == NETVERSIONBUCKETS)
        put32(s, NETHEADERBYTES, static_cast<uint32_t>(buckets));
    // The sizes of whatever width was asked, even one the engine refuses.
    const size_t first = 2 * static_cast<size_t>(NETINPUTS) * width + 2 * static_cast<size_t>(width);
    const size_t stack = static_cast<size_t>(NETH2) * width + 4 * NETH2 + NETH3 * NETH2 + 4 * NETH3 + NETH3 + 4;
    s += std::string(first + static_cast<size_t>(buckets) * stack + 4, '\0');
    reseal(s);
    return s;
}
