#include "dbgen/retrograde.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <vector>

#include "board/captures.h"
#include "board/quietmoves.h"
#include "dbgen/unmoves.h"
#include "egdb/dbresults.h"

void serialfor(size_t count, const std::function<void(size_t)>& body)
{
    for (size_t i = 0; i < count; i++)
        body(i);
}

namespace {

// Positions a thread takes at a time: a multiple of 64, so that no two
// threads share a word of any of the packed arrays while they examine.
constexpr uint64_t CHUNK = 1 << 14;

// Counts of a position's successors inside the unit that are not yet known
// to be won for the opponent; when one reaches 0 the position is lost.
// CANNOTLOSE marks a position with a drawn way out of the unit.
constexpr uint8_t CANNOTLOSE = 255;

class Counters {
public:
    explicit Counters(uint64_t n) : counts_(n, 0) {}
    void set(uint64_t i, int v) { counts_[i] = static_cast<uint8_t>(v); }
    // Lowers a count by one unless it is CANNOTLOSE, safely against other
    // threads; returns the new count (CANNOTLOSE when unchanged).
    int lower(uint64_t i)
    {
        std::atomic_ref<uint8_t> c(counts_[i]);
        if (c.load(std::memory_order_relaxed) == CANNOTLOSE)
            return CANNOTLOSE;
        return c.fetch_sub(1, std::memory_order_relaxed) - 1;
    }

private:
    std::vector<uint8_t> counts_;
};

class Bits {
public:
    explicit Bits(uint64_t n) : words_((n + 63) / 64, 0) {}
    void set(uint64_t i) { words_[i >> 6] |= uint64_t{1} << (i & 63); }
    void setatomic(uint64_t i)
    {
        std::atomic_ref<uint64_t>(words_[i >> 6]).fetch_or(uint64_t{1} << (i & 63), std::memory_order_relaxed);
    }
    bool any() const
    {
        return std::any_of(words_.begin(), words_.end(), [](uint64_t w) { return w != 0; });
    }
    void clear() { std::fill(words_.begin(), words_.end(), 0); }
    void swap(Bits& other) { words_.swap(other.words_); }
    uint64_t wordcount() const { return words_.size(); }
    uint64_t word(uint64_t w) const { return words_[w]; }

private:
    std::vector<uint64_t> words_;
};

// Reads and first writes of values that other threads may touch at once: a
// value only ever changes from unknown to settled, so an or does.
int loadvalue(ValueArray* v, uint64_t i)
{
    uint64_t w = std::atomic_ref<uint64_t>(v->words()[i >> 5]).load(std::memory_order_relaxed);
    return static_cast<int>(w >> ((i & 31) * 2)) & 3;
}

void settlevalue(ValueArray* v, uint64_t i, int value)
{
    std::atomic_ref<uint64_t>(v->words()[i >> 5])
        .fetch_or(static_cast<uint64_t>(value) << ((i & 31) * 2), std::memory_order_relaxed);
}

struct WorkSlice {
    SliceKey key;
    ValueArray* values;
    Counters counters;
    Bits frontier, next;
    int partner;  // the work slice black's moves lead into

    WorkSlice(const SliceKey& k, ValueArray* v)
        : key(k), values(v), counters(v->size()), frontier(v->size()), next(v->size()), partner(0)
    {
    }
};

// First look at the positions from begin to end: captures and moves out of
// the unit settle a position at once; otherwise count the moves that stay
// inside.
void examine(const SolvedTable& table, WorkSlice& s, const SliceKey& inside, uint64_t begin, uint64_t end)
{
    Move moves[MAXMOVES];
    int scores[MAXMOVES];
    for (uint64_t i = begin; i < end; i++) {
        Position p;
        if (!indexposition(static_cast<uint32_t>(i), s.key, &p))
            continue;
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
        if (won || within == 0) {
            int v = won ? DB_WIN : drawout ? DB_DRAW : DB_LOSS;
            s.values->set(i, v);
            if (v != DB_DRAW)
                s.frontier.set(i);
        } else {
            s.counters.set(i, drawout ? CANNOTLOSE : within);
        }
    }
}

// Spreads the values of the frontier positions in words begin..end of slice
// s to the positions one black quiet move before them.
void spread(WorkSlice& s, WorkSlice& before, uint64_t begin, uint64_t end)
{
    for (uint64_t w = begin; w < end; w++)
        for (uint64_t bits = s.frontier.word(w); bits; bits &= bits - 1) {
            uint64_t i = w * 64 + std::countr_zero(bits);
            Position q;
            indexposition(static_cast<uint32_t>(i), s.key, &q);
            int v = loadvalue(s.values, i);
            Position from[4 * 12];
            int n = quietpredecessors(reversecolours(q), from);
            for (int j = 0; j < n; j++) {
                SliceKey k = slicekey(from[j], 0);
                if (!samekey(k, before.key))
                    continue;
                uint32_t at = positionindex(from[j], k);
                if (loadvalue(before.values, at) != 0)
                    continue;
                if (v == DB_LOSS) {
                    settlevalue(before.values, at, DB_WIN);
                    before.next.setatomic(at);
                } else if (before.counters.lower(at) == 0) {
                    // Its last way out was just settled as a win for the
                    // opponent; no other thread can settle it as a win too,
                    // since a position with a lost successor never counts
                    // down to 0.
                    settlevalue(before.values, at, DB_LOSS);
                    before.next.setatomic(at);
                }
            }
        }
}

}  // namespace

void solveunit(SolvedTable* table, const SliceKey& a, std::atomic<uint64_t>* progress, const ParallelFor& parallel)
{
    SliceKey b = partnerslice(a);
    std::vector<WorkSlice> work;
    work.reserve(2);
    work.emplace_back(a, table->slice(a));
    if (!samekey(a, b))
        work.emplace_back(b, table->slice(b));
    work[0].partner = static_cast<int>(work.size()) - 1;
    work.back().partner = 0;
    for (WorkSlice& s : work) {
        uint64_t size = s.values->size();
        const SliceKey& inside = work[s.partner].key;
        parallel((size + CHUNK - 1) / CHUNK, [&](size_t c) {
            uint64_t begin = c * CHUNK, end = std::min(size, begin + CHUNK);
            examine(*table, s, inside, begin, end);
            progress->fetch_add(end - begin, std::memory_order_relaxed);
        });
    }
    for (;;) {
        for (WorkSlice& s : work) {
            WorkSlice& before = work[s.partner];
            uint64_t words = s.frontier.wordcount();
            constexpr uint64_t WORDS = CHUNK / 64;
            parallel((words + WORDS - 1) / WORDS,
                     [&](size_t c) { spread(s, before, c * WORDS, std::min(words, (c + 1) * WORDS)); });
        }
        bool any = false;
        for (WorkSlice& s : work) {
            s.frontier.swap(s.next);
            s.next.clear();
            any = any || s.frontier.any();
        }
        if (!any)
            break;
    }
    for (WorkSlice& s : work)
        s.values->fillunknown(DB_DRAW);
}
