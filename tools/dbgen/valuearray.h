// Two bits a position: 0 while unknown, then 1 win, 2 loss, 3 draw for the
// side to move. The words are the array's own, or a view of words held
// elsewhere (a work file mapped from disk), kept alive by the view.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ValueArray {
public:
    explicit ValueArray(uint64_t size = 0) : count_(size), own_(wordsfor(size), 0), words_(own_.data()) {}

    // A view of the wordsfor(size) words at words, which keep holds.
    ValueArray(uint64_t size, uint64_t* words, std::shared_ptr<const void> keep)
        : count_(size), words_(words), keep_(std::move(keep))
    {
    }

    // A copy owns its words.
    ValueArray(const ValueArray& other)
        : count_(other.count_), own_(other.words_, other.words_ + other.wordcount()), words_(own_.data())
    {
    }
    ValueArray& operator=(const ValueArray& other)
    {
        if (this != &other)
            *this = ValueArray(other);
        return *this;
    }
    // A vector's buffer stays where it is when the vector moves.
    ValueArray(ValueArray&&) noexcept = default;
    ValueArray& operator=(ValueArray&&) noexcept = default;

    static uint64_t wordsfor(uint64_t size) { return (size + 31) / 32; }

    uint64_t size() const { return count_; }
    uint64_t wordcount() const { return wordsfor(count_); }
    // Whether the words live in memory of the array's own, not in a file.
    bool owned() const { return !keep_; }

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
        for (uint64_t n = wordcount(), i = 0; i < n; i++) {
            uint64_t& w = words_[i];
            uint64_t known = (w | (w >> 1)) & 0x5555555555555555ULL;
            uint64_t unknownmask = ~(known * 3);
            w |= unknownmask & spread;
        }
    }

    uint64_t* words() { return words_; }
    const uint64_t* words() const { return words_; }

private:
    uint64_t count_;
    std::vector<uint64_t> own_;
    uint64_t* words_;
    std::shared_ptr<const void> keep_;
};
