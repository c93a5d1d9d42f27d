// Material classes: the numbers of black men, black kings, white men and
// white kings. A class and its colour reverse are built together, since a
// move of one side turns a position of the one into (after the half-turn)
// a position of the other; the pair is named by its member in which black
// is the stronger side, or either when both sides hold the same material.
#pragma once

#include <string>
#include <vector>

#include "egdb/positionindex.h"

struct MaterialClass {
    int nbm, nbk, nwm, nwk;
};

inline bool sameclass(const MaterialClass& a, const MaterialClass& b)
{
    return a.nbm == b.nbm && a.nbk == b.nbk && a.nwm == b.nwm && a.nwk == b.nwk;
}

inline MaterialClass reverseclass(const MaterialClass& c)
{
    return {c.nwm, c.nwk, c.nbm, c.nbk};
}

inline int pieces(const MaterialClass& c)
{
    return c.nbm + c.nbk + c.nwm + c.nwk;
}

inline MaterialClass classof(const SliceKey& k)
{
    return {k.nbm, k.nbk, k.nwm, k.nwk};
}

// The member of the pair that names it.
MaterialClass namingclass(const MaterialClass& c);

// "2110": two black men, a black king, a white man, no white king.
std::string classname(const MaterialClass& c);
bool parseclassname(const std::string& text, MaterialClass* c);

// The ranks a side's leading man can have: 0..6 with men, only 0 without.
inline int highestrank(int men)
{
    return men > 0 ? 6 : 0;
}

// Every pair with at least one and at most maxperside pieces a side and at
// most maxpieces in all, each once by its naming class, in an order in which
// every pair comes after the pairs it depends on: fewer pieces first, then
// fewer men.
std::vector<MaterialClass> buildorder(int maxpieces, int maxperside);

// The pairs (by naming class) that one move from a position of the pair can
// reach: captures and crownings of either side. Pairs in which a side has no
// piece are left out; their values need no table.
std::vector<MaterialClass> dependencies(const MaterialClass& c);

// Positions of the pair: the slices of both classes with black to move.
uint64_t pairsize(const MaterialClass& c);
