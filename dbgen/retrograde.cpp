/*
 * Solves one slice and its partner together, working backwards from settled positions. Values are
 * held for black to move only: after a black move the colours are reversed, so the opponent's
 * reply is again a black-to-move position in the partner slice. A first pass settles what captures
 * and moves out of the pair decide, looking those up in the table, so the slices they lead to must
 * be solved beforehand. Rounds of backward steps then spread wins and losses until nothing
 * changes, and what is left is drawn.
 */
#include "dbgen/retrograde.h"

#include <bit>
#include <vector>

#include "board/captures.h"
#include "board/quietmoves.h"
#include "dbgen/unmoves.h"
#include "egdb/dbresults.h"

namespace {

// Counts of a position's successors inside the unit that are not yet known
// to be won for the opponent; when one reaches 0 the position is lost.
// CANNOTLOSE marks a position with a drawn way out of the unit.
constexpr int CANNOTLOSE = 15;

// Two 4-bit values to a byte, even indexes in the low half: index 5 is the high half of byte 2.
class Nibbles {
public:
    explicit Nibbles(uint64_t n) : bytes_((n + 1) / 2, 0) {}
    int get(uint64_t i) const { return (bytes_[i >> 1] >> ((i & 1) * 4)) & 15; }
    void set(uint64_t i, int v)
    {
        uint8_t& b = bytes_[i >> 1];
        int shift = static_cast<int>(i & 1) * 4;
        b = static_cast<uint8_t>((b & ~(15 << shift)) | (v << shift));
    }

private:
    std::vector<uint8_t> bytes_;
};

class Bits {
public:
    explicit Bits(uint64_t n) : words_((n + 63) / 64, 0) {}
    void set(uint64_t i) { words_[i >> 6] |= uint64_t{1} << (i & 63); }
    bool any() const
    {
        for (uint64_t w : words_)
            if (w)
                return true;
        return false;
    }
    void clear() { std::fill(words_.begin(), words_.end(), 0); }
    void swap(Bits& other) { words_.swap(other.words_); }
    template <class F>
    void foreach(F f) const
    {
        for (uint64_t w = 0; w < words_.size(); w++)
            for (uint64_t x = words_[w]; x; x &= x - 1)
                f(w * 64 + std::countr_zero(x));
    }

private:
    std::vector<uint64_t> words_;
};

// The values belong to the table. spread reads frontier, settled last round, and writes next, so a
// round never visits what it has just settled.
struct WorkSlice {
    SliceKey key;
    ValueArray* values;
    Nibbles counters;
    Bits frontier, next;
    int partner;  // the work slice black's moves lead into

    WorkSlice(const SliceKey& k, ValueArray* v)
        : key(k), values(v), counters(v->size()), frontier(v->size()), next(v->size()), partner(0)
    {
    }
};

// First look at every position: captures and moves out of the unit settle
// it at once; otherwise count the moves that stay inside.
void examine(const SolvedTable& table, WorkSlice& s, const SliceKey& inside, std::atomic<uint64_t>* progress)
{
    Move moves[MAXMOVES];
    int scores[MAXMOVES];
    uint64_t size = s.values->size();
    for (uint64_t i = 0; i < size; i++) {
        // Whole blocks are reported here and the remainder after the loop, unused indexes
        // included: for 70000 positions, 65536 and then 4464.
        if ((i & 0xFFFF) == 0xFFFF)
            progress->fetch_add(0x10000, std::memory_order_relaxed);
        Position p;
        if (!indexposition(static_cast<uint32_t>(i), s.key, &p))
            continue;
        // Captures are compulsory, so they alone decide the value. A loss for white to move is a
        // win for black, and a draw beats the initial loss.
        if (testcapture(p, BLACK)) {
            int n = generatecaptures(p, moves, scores, BLACK, NOMOVE);
            int best = DB_LOSS;
            for (int m = 0; m < n && best != DB_WIN; m++) {
                Position q = p;
                domove(q, moves[m]);
                int v = table.whitetomove(q);
                if (v == DB_LOSS)
                    best = DB_WIN;
                else if (v == DB_DRAW)
                    best = DB_DRAW;
            }
            s.values->set(i, best);
            // Draws are not spread: a move to a drawn position never lowers the counter, so the
            // position before it cannot be called lost.
            if (best != DB_DRAW)
                s.frontier.set(i);
            continue;
        }
        int n = listquietmoves(p, moves, BLACK);
        int within = 0;
        bool drawout = false, won = false;
        for (int m = 0; m < n && !won; m++) {
            Position q = p;
            domove(q, moves[m]);
            Position r = reversecolours(q);
            SliceKey k = slicekey(r, 0);
            if (samekey(k, inside)) {
                within++;
                continue;
            }
            int v = table.blacktomove(r);
            if (v == DB_LOSS)
                won = true;
            else if (v == DB_DRAW)
                drawout = true;
        }
        // With no move staying inside, the value is final; a side with no move at all has lost.
        if (won || within == 0) {
            int v = won ? DB_WIN : drawout ? DB_DRAW : DB_LOSS;
            s.values->set(i, v);
            if (v != DB_DRAW)
                s.frontier.set(i);
        } else {
            // Outside moves that lose are left out of the count. CANNOTLOSE rules out a loss only:
            // spread can still find a win.
            s.counters.set(i, drawout ? CANNOTLOSE : within);
        }
    }
    progress->fetch_add(size & 0xFFFF, std::memory_order_relaxed);
}

// Spreads the values settled last round to the positions one black quiet
// move before them; returns whether anything new was settled.
bool spread(std::vector<WorkSlice>& work)
{
    for (WorkSlice& s : work) {
        WorkSlice& before = work[s.partner];
        s.frontier.foreach([&](uint64_t i) {
            Position q;
            indexposition(static_cast<uint32_t>(i), s.key, &q);
            int v = s.values->get(i);
            // Reversed, this is the board just after black's move, the form whose black moves can
            // be taken back.
            Position r = reversecolours(q);
            Position from[4 * 12];
            int n = quietpredecessors(r, from);
            for (int j = 0; j < n; j++) {
                SliceKey k = slicekey(from[j], 0);
                if (!samekey(k, before.key))
                    continue;
                uint32_t at = positionindex(from[j], k);
                // 0 means not yet settled. This also passes over positions with a capture, which
                // examine has settled and where a quiet move would be illegal.
                if (before.values->get(at) != 0)
                    continue;
                // The opponent to move is lost here, so one such move is enough to win. Otherwise
                // v is a win for the opponent, as draws never enter the frontier.
                if (v == DB_LOSS) {
                    before.values->set(at, DB_WIN);
                    before.next.set(at);
                    continue;
                }
                int c = before.counters.get(at);
                if (c == CANNOTLOSE)
                    continue;
                // A position enters the frontier once, so each inside move is counted off once:
                // from 3, the third refuted move makes the loss.
                if (--c == 0) {
                    before.values->set(at, DB_LOSS);
                    before.next.set(at);
                }
                before.counters.set(at, c);
            }
        });
    }
    bool any = false;
    for (WorkSlice& s : work) {
        s.frontier.swap(s.next);
        s.next.clear();
        any = any || s.frontier.any();
    }
    return any;
}

}  // namespace

void solveunit(SolvedTable* table, const SliceKey& a, std::atomic<uint64_t>* progress)
{
    SliceKey b = partnerslice(a);
    std::vector<WorkSlice> work;
    work.reserve(2);
    work.emplace_back(a, table->slice(a));
    if (!samekey(a, b))
        work.emplace_back(b, table->slice(b));
    // Two slices point at each other (1 and 0); a slice that is its own partner gets 0 both times.
    work[0].partner = work.size() - 1;
    work.back().partner = 0;
    // Both slices need their counters before the first spread, which lowers those of the partner.
    for (WorkSlice& s : work)
        examine(*table, s, work[s.partner].key, progress);
    while (spread(work)) {
    }
    for (WorkSlice& s : work)
        s.values->fillunknown(DB_DRAW);
}
