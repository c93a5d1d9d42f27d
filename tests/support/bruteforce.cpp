#include "bruteforce.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "reference.h"

namespace bruteforce {

namespace {

// Piece kinds in Position order.
constexpr int BLACKMEN = 0, BLACKKINGS = 1, WHITEMEN = 2, WHITEKINGS = 3, KINDS = 4;

struct Material {
    int count[KINDS];
    int total() const { return count[0] + count[1] + count[2] + count[3]; }
    int men() const { return count[BLACKMEN] + count[WHITEMEN]; }
};

uint32_t& bitboard(Position& p, int kind)
{
    return kind == BLACKMEN ? p.bm : kind == BLACKKINGS ? p.bk : kind == WHITEMEN ? p.wm : p.wk;
}

uint32_t occupied(const Position& p)
{
    return p.bm | p.bk | p.wm | p.wk;
}

uint32_t pieces(const Position& p, int colour)
{
    return colour == BLACK ? p.bm | p.bk : p.wm | p.wk;
}

uint32_t row(int r)
{
    uint32_t x = 0;
    for (int s = 1; s <= 32; s++)
        if (reference::rowof(s) == r)
            x |= reference::bitof(s);
    return x;
}

// Men never stand on their own crowning row: they are crowned on arrival.
bool allowed(int kind, int square)
{
    if (kind == BLACKMEN)
        return reference::rowof(square) != 7;
    if (kind == WHITEMEN)
        return reference::rowof(square) != 0;
    return true;
}

// Every placement of the material: each kind's squares in increasing order,
// so that every set of squares comes once.
void place(const Material& m, int kind, int left, int from, const Position& p, std::vector<Position>& out)
{
    if (left == 0) {
        if (kind + 1 == KINDS)
            out.push_back(p);
        else
            place(m, kind + 1, m.count[kind + 1], 1, p, out);
        return;
    }
    for (int s = from; s <= 32; s++) {
        uint32_t bit = reference::bitof(s);
        if (!allowed(kind, s) || (occupied(p) & bit))
            continue;
        Position q = p;
        bitboard(q, kind) |= bit;
        place(m, kind, left - 1, s + 1, q, out);
    }
}

uint64_t hashof(const Position& p)
{
    uint64_t a = (uint64_t{p.bm} << 32 | p.wm) * 0x9E3779B97F4A7C15u;
    uint64_t b = (uint64_t{p.bk} << 32 | p.wk) * 0xC2B2AE3D27D4EB4Fu;
    uint64_t h = a ^ std::rotl(b, 31);
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93u;
    return h ^ (h >> 32);
}

void buildslots(Table& t)
{
    size_t size = 1;
    while (size < 2 * t.positions.size())
        size *= 2;
    t.slots.assign(size, 0);
    for (size_t i = 0; i < t.positions.size(); i++) {
        size_t s = hashof(t.positions[i]) & (size - 1);
        while (t.slots[s] != 0)
            s = (s + 1) & (size - 1);
        t.slots[s] = static_cast<uint32_t>(i + 1);
    }
}

// The placement holding exactly these bitboards, or -1.
int64_t find(const Table& t, const Position& p)
{
    size_t mask = t.slots.size() - 1;
    for (size_t s = hashof(p) & mask;; s = (s + 1) & mask) {
        uint32_t e = t.slots[s];
        if (e == 0)
            return -1;
        if (sameposition(t.positions[e - 1], p))
            return e - 1;
    }
}

size_t nodeof(size_t placement, int colour)
{
    return 2 * placement + (colour == WHITE ? 1 : 0);
}

// A node still open, with its successors in edges[begin, end).
struct Open {
    uint32_t node, begin, end;
};

// Solves placements [first, last), one material class. Every move out of the
// class (a capture, a crowning) leads to a class solved already, so those
// successors have their final values.
void solveclass(Table& t, size_t first, size_t last)
{
    std::vector<uint32_t> edges;
    std::vector<Open> open;
    int deepestoutside = 0;
    for (size_t i = first; i < last; i++) {
        const Position& p = t.positions[i];
        for (int colour : {BLACK, WHITE}) {
            size_t node = nodeof(i, colour);
            if (pieces(p, colour ^ 3) == 0) {
                // The opponent's last piece was just taken: the game is over.
                t.values[node] = WIN;
                continue;
            }
            std::vector<Position> next = reference::successors(p, colour);
            if (next.empty()) {
                // No piece or no legal move.
                t.values[node] = LOSS;
                continue;
            }
            Open o{static_cast<uint32_t>(node), static_cast<uint32_t>(edges.size()), 0};
            for (const Position& q : next) {
                int64_t j = find(t, q);
                if (j < 0)
                    throw std::logic_error("a successor is outside the table");
                size_t to = nodeof(static_cast<size_t>(j), colour ^ 3);
                if (static_cast<size_t>(j) < first || static_cast<size_t>(j) >= last) {
                    if (t.values[to] == 0)
                        throw std::logic_error("a successor's class is not solved yet");
                    if (t.values[to] != DRAW)
                        deepestoutside = std::max(deepestoutside, int{t.depths[to]});
                }
                edges.push_back(static_cast<uint32_t>(to));
            }
            o.end = static_cast<uint32_t>(edges.size());
            open.push_back(o);
        }
    }

    // Pass k settles exactly the nodes k plies from the end, looking only at
    // successors settled at fewer plies: a win is 1 + its quickest lost
    // successor, a loss 1 + its slowest won one.
    for (int k = 1;; k++) {
        if (k > UINT16_MAX)
            throw std::logic_error("a game longer than the depth field holds");
        bool changed = false;
        size_t kept = 0;
        for (const Open& o : open) {
            bool win = false, allwin = true;
            for (uint32_t e = o.begin; e < o.end && !win; e++) {
                int v = t.values[edges[e]];
                bool settled = v != 0 && t.depths[edges[e]] < k;
                win = settled && v == LOSS;
                allwin = allwin && settled && v == WIN;
            }
            if (win || allwin) {
                t.values[o.node] = win ? WIN : LOSS;
                t.depths[o.node] = static_cast<uint16_t>(k);
                changed = true;
            } else {
                open[kept++] = o;
            }
        }
        open.resize(kept);
        // Past the deepest settled successor outside the class, a pass that
        // settles nothing leaves the next pass the same facts to work on.
        if (!changed && k > deepestoutside)
            break;
    }
    for (const Open& o : open)
        t.values[o.node] = DRAW;
}

// The node of the position, or -1 outside the table.
int64_t locate(const Table& t, const Position& p, int colour)
{
    if (colour != BLACK && colour != WHITE)
        return -1;
    uint32_t twice = (p.bm & p.bk) | ((p.bm | p.bk) & (p.wm | p.wk)) | (p.wm & p.wk);
    if (twice || (p.bm & row(7)) || (p.wm & row(0)))
        return -1;
    int black = std::popcount(pieces(p, BLACK)), white = std::popcount(pieces(p, WHITE));
    if (black + white == 0 || black + white > t.maxpieces || black > t.maxperside || white > t.maxperside)
        return -1;
    int64_t i = find(t, p);
    return i < 0 ? -1 : static_cast<int64_t>(nodeof(static_cast<size_t>(i), colour));
}

}  // namespace

Table solve(int maxpieces, int maxperside)
{
    Table t;
    t.maxpieces = maxpieces;
    t.maxperside = maxperside;
    std::vector<Material> classes;
    for (int bm = 0; bm <= maxperside; bm++)
        for (int bk = 0; bm + bk <= maxperside; bk++)
            for (int wm = 0; wm <= maxperside; wm++)
                for (int wk = 0; wm + wk <= maxperside; wk++) {
                    Material m{{bm, bk, wm, wk}};
                    if (m.total() >= 1 && m.total() <= maxpieces)
                        classes.push_back(m);
                }
    // A capture lowers the piece count and a crowning the count of men, so
    // this order solves every class after all the classes its moves reach.
    std::stable_sort(classes.begin(), classes.end(), [](const Material& a, const Material& b) {
        return a.total() != b.total() ? a.total() < b.total() : a.men() < b.men();
    });
    std::vector<size_t> first;
    for (const Material& m : classes) {
        first.push_back(t.positions.size());
        place(m, 0, m.count[0], 1, Position{0, 0, 0, 0}, t.positions);
    }
    first.push_back(t.positions.size());
    if (2 * t.positions.size() > UINT32_MAX)
        throw std::length_error("too many positions for the node numbers");
    buildslots(t);
    t.values.assign(2 * t.positions.size(), 0);
    t.depths.assign(2 * t.positions.size(), 0);
    for (size_t c = 0; c < classes.size(); c++)
        solveclass(t, first[c], first[c + 1]);
    return t;
}

int value(const Table& t, const Position& p, int colour)
{
    int64_t node = locate(t, p, colour);
    return node < 0 ? 0 : t.values[static_cast<size_t>(node)];
}

int plies(const Table& t, const Position& p, int colour)
{
    int64_t node = locate(t, p, colour);
    if (node < 0 || t.values[static_cast<size_t>(node)] == DRAW)
        return -1;
    return t.depths[static_cast<size_t>(node)];
}

void forall(const Table& t, const std::function<void(const Position&, int colour, int value)>& visit)
{
    for (size_t i = 0; i < t.positions.size(); i++)
        for (int colour : {BLACK, WHITE})
            visit(t.positions[i], colour, t.values[nodeof(i, colour)]);
}

}  // namespace bruteforce
