// Two bits a position: 0 while unknown, then 1 win, 2 loss, 3 draw for the
// side to move.
#pragma once

#include <cstdint>
#include <vector>

class ValueArray {
public:
    explicit ValueArray(uint64_t size = 0) : count_(size), words_((size + 31) / 32, 0) {}

    uint64_t size() const { return count_; }

    int get(uint64_t i) const { return static_cast<int>(words_[i >> 5] >> ((i & 31) * 2)) & 3; }

    void set(uint64_t i, int v)
    {
        uint64_t& w = words_[i >> 5];
        int shift = static_cast<int>(i & 31) * 2;
        w = (w & ~(uint64_t{3} << shift)) | (uint64_t(v) << shift);
    }

    // Every value still unknown becomes value.
    void fillunknown(int value)
    {
        uint64_t spread = 0x5555555555555555ULL * static_cast<uint64_t>(value);
        for (uint64_t& w : words_) {
            uint64_t known = (w | (w >> 1)) & 0x5555555555555555ULL;
            uint64_t unknownmask = ~(known * 3);
            w |= unknownmask & spread;
        }
    }

    std::vector<uint64_t>& words() { return words_; }
    const std::vector<uint64_t>& words() const { return words_; }

private:
    uint64_t count_;
    std::vector<uint64_t> words_;
};
