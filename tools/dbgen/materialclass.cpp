/*
 * Works out class pairs, and the pairs their moves lead to, from piece counts alone, without
 * looking at positions. Both lists go through addpair, which reduces a class to its naming class
 * and drops repeats, and both are sorted by orderkey, which puts a pair's dependencies before the
 * pair itself.
 */
#include "dbgen/materialclass.h"

#include <algorithm>
#include <tuple>

MaterialClass namingclass(const MaterialClass& c)
{
    SliceKey k{c.nbm, c.nbk, c.nwm, c.nwk, 0, 0, 0};
    return orientationkey(k) <= 0 ? c : reverseclass(c);
}

std::string classname(const MaterialClass& c)
{
    return std::to_string(c.nbm) + std::to_string(c.nbk) + std::to_string(c.nwm) + std::to_string(c.nwk);
}

bool parseclassname(const std::string& text, MaterialClass* c)
{
    // The class comes back as written, which may be the reverse of the naming one; *c is untouched
    // on failure.
    if (text.size() != 4)
        return false;
    int d[4];
    for (int i = 0; i < 4; i++) {
        if (text[i] < '0' || text[i] > '4')
            return false;
        d[i] = text[i] - '0';
    }
    *c = {d[0], d[1], d[2], d[3]};
    return true;
}

namespace {

auto orderkey(const MaterialClass& c)
{
    // A capture lowers the piece count and a crowning without capture lowers the men, so these two
    // lead; the other fields only make the order definite.
    return std::make_tuple(pieces(c), c.nbm + c.nwm, c.nbm, c.nbk, c.nwm, c.nwk);
}

void addpair(std::vector<MaterialClass>* out, const MaterialClass& c)
{
    if (c.nbm + c.nbk == 0 || c.nwm + c.nwk == 0)
        return;
    MaterialClass n = namingclass(c);
    for (const MaterialClass& x : *out)
        if (sameclass(x, n))
            return;
    out->push_back(n);
}

// Classes black's moves from c lead to, before the half-turn: a crowning
// step, or a capture of at least one white piece by a man that may crown or
// by a king.
void blackmoves(const MaterialClass& c, std::vector<MaterialClass>* out)
{
    if (c.nbm > 0)
        addpair(out, {c.nbm - 1, c.nbk + 1, c.nwm, c.nwk});
    for (int men = 0; men <= c.nwm; men++)
        for (int kings = 0; kings <= c.nwk; kings++) {
            if (men + kings == 0)
                continue;
            addpair(out, {c.nbm, c.nbk, c.nwm - men, c.nwk - kings});
            if (c.nbm > 0)
                addpair(out, {c.nbm - 1, c.nbk + 1, c.nwm - men, c.nwk - kings});
        }
}

}  // namespace

std::vector<MaterialClass> buildorder(int maxpieces, int maxperside)
{
    std::vector<MaterialClass> out;
    for (int nbm = 0; nbm <= maxperside; nbm++)
        for (int nbk = 0; nbm + nbk <= maxperside; nbk++)
            for (int nwm = 0; nwm <= maxperside; nwm++)
                for (int nwk = 0; nwm + nwk <= maxperside; nwk++)
                    if (nbm + nbk + nwm + nwk <= maxpieces)
                        addpair(&out, {nbm, nbk, nwm, nwk});
    std::sort(out.begin(), out.end(),
              [](const MaterialClass& a, const MaterialClass& b) { return orderkey(a) < orderkey(b); });
    return out;
}

std::vector<MaterialClass> dependencies(const MaterialClass& c)
{
    std::vector<MaterialClass> out;
    blackmoves(c, &out);
    // White's moves are black's in the reversed class. For 1010 both calls offer 0110, the man
    // crowned, and addpair keeps one entry; the capture leaves a side empty and is dropped.
    blackmoves(reverseclass(c), &out);
    std::sort(out.begin(), out.end(),
              [](const MaterialClass& a, const MaterialClass& b) { return orderkey(a) < orderkey(b); });
    return out;
}

uint64_t pairsize(const MaterialClass& c)
{
    uint64_t n = 0;
    MaterialClass r = reverseclass(c);
    bool symmetric = sameclass(c, r);
    for (int br = 0; br <= highestrank(c.nbm); br++)
        for (int wr = 0; wr <= highestrank(c.nwm); wr++) {
            n += slicesize({c.nbm, c.nbk, c.nwm, c.nwk, br, wr, 0});
            // In the reverse class the leading ranks trade places too. A symmetric pair such as
            // 1010 skips this, since the loops already visit both (2, 5) and (5, 2): 49 slices,
            // not 98.
            if (!symmetric)
                n += slicesize({r.nbm, r.nbk, r.nwm, r.nwk, wr, br, 0});
        }
    return n;
}
