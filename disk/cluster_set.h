// A set of cluster numbers as one bit each: every value a FAT entry or a folder entry's first
// cluster can hold (16 bits), so any such value may be asked about without a check.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace disk {

class ClusterSet {
  public:
    ClusterSet() : words_(WORDS) {}
    bool has(uint16_t value) const {
        return ((words_[value / WORD_BITS] >> (value % WORD_BITS)) & 1) != 0;
    }
    // Adds the value to the set, and to *again when it is in already.
    void note(uint16_t value, ClusterSet* again) {
        const size_t at = value / WORD_BITS;
        again->words_[at] |= words_[at] & bit(value);
        words_[at] |= bit(value);
    }
    // The same for each of the values; zeros (a FAT's free entries) may be left out.
    void note_all(const uint16_t* values, size_t n, ClusterSet* again) {
        constexpr size_t RUN = sizeof(uint64_t) / sizeof(uint16_t);
        uint64_t* seen = words_.data();
        uint64_t* twice = again->words_.data();
        auto one = [&](uint16_t v) {
            const size_t at = v / WORD_BITS;
            twice[at] |= seen[at] & bit(v);
            seen[at] |= bit(v);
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
    static constexpr size_t WORDS = (size_t{UINT16_MAX} + 1) / WORD_BITS;
    static uint64_t bit(uint16_t value) { return uint64_t{1} << (value % WORD_BITS); }
    std::vector<uint64_t> words_;
};

} // namespace disk
