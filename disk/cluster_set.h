// A set of a volume's cluster numbers as one bit each, for the clusters below a bound.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace disk {

class ClusterSet {
  public:
    // Empty, for clusters below `bound` (any other value is never in the set); a set made
    // without one holds nothing and takes nothing.
    void reset(uint32_t bound) {
        words_.assign(bound / WORD_BITS + 1, 0);
        bound_ = bound;
    }
    bool has(uint32_t value) const {
        return value < bound_ && ((words_[value / WORD_BITS] >> (value % WORD_BITS)) & 1) != 0;
    }
    // Adds the value, below the bound, to the set, and to *again (of the same bound) when it
    // is in already.
    void note(uint32_t value, ClusterSet* again) {
        assert(value < bound_ && again->bound_ == bound_);
        note_below(value, words_.data(), again->words_.data());
    }
    // The same for each of the values that lies below the bound (the rest are a FAT's marks);
    // zeros (its free entries) may be left out.
    void note_all(const uint16_t* values, size_t n, ClusterSet* again) {
        constexpr size_t RUN = sizeof(uint64_t) / sizeof(uint16_t);
        assert(again->bound_ == bound_);
        uint64_t* seen = words_.data();
        uint64_t* twice = again->words_.data();
        auto one = [&](uint32_t v) {
            if (v < bound_) note_below(v, seen, twice);
        };
        size_t i = 0;
        for (; i + RUN <= n; i += RUN) {
            uint64_t run = 0; // four values at once: a FAT's free part passes quickly
            std::memcpy(&run, values + i, sizeof run);
            if (run == 0) continue;
            for (size_t k = 0; k < RUN; ++k)
                one(values[i + k]);
        }
        for (; i < n; ++i)
            one(values[i]);
    }

  private:
    static constexpr unsigned WORD_BITS = 64;
    static uint64_t bit(uint32_t value) { return uint64_t{1} << (value % WORD_BITS); }
    static void note_below(uint32_t v, uint64_t* seen, uint64_t* twice) {
        twice[v / WORD_BITS] |= seen[v / WORD_BITS] & bit(v);
        seen[v / WORD_BITS] |= bit(v);
    }
    std::vector<uint64_t> words_;
    uint32_t bound_ = 0;
};

} // namespace disk
