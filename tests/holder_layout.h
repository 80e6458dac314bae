// Saves kept in runs of a holding file, as inside a disk image: run layouts, and holders made
// and read through them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "disk/byte_run.h"

namespace zvtest::holder {

constexpr uint8_t HOLDER_FILL = 0xA5; // the holder's bytes that are not the save's
constexpr uint64_t SECTOR = 512;

// Runs cutting the save into pieces of `piece` bytes, laid out from `first` in the holder in
// the order `order` gives (piece i goes to place order(i, count)), with `gap` free bytes after
// each place.
inline ByteRuns cut_runs(uint64_t size, uint64_t first, uint64_t piece, uint64_t gap,
                         uint64_t (*order)(uint64_t i, uint64_t count)) {
    uint64_t count = (size + piece - 1) / piece;
    ByteRuns runs;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t length = std::min(piece, size - i * piece);
        runs.push_back({first + order(i, count) * (piece + gap), length});
    }
    return runs;
}

inline uint64_t in_order(uint64_t i, uint64_t) {
    return i;
}
inline uint64_t reversed(uint64_t i, uint64_t count) {
    return count - 1 - i;
}
// Even pieces first, then odd ones, as an interleaved disk lays out its sectors.
inline uint64_t interleaved(uint64_t i, uint64_t count) {
    return i % 2 == 0 ? i / 2 : (count + 1) / 2 + i / 2;
}

// Uneven runs: lengths cycle through a few odd values, each followed by a few free bytes.
inline ByteRuns uneven_runs(uint64_t size) {
    const uint64_t lengths[] = {1, 999, 3, 4093, 77, 31, 35996, 2};
    ByteRuns runs;
    uint64_t at = 17, done = 0;
    for (size_t k = 0; done < size; ++k) {
        uint64_t length = std::min(lengths[k % std::size(lengths)], size - done);
        runs.push_back({at, length});
        at += length + 1 + k % 5;
        done += length;
    }
    return runs;
}

inline uint64_t holder_size_for(const ByteRuns& runs) {
    uint64_t end = 0;
    for (const ByteRun& r : runs)
        end = std::max(end, r.offset + r.length);
    return end + SECTOR; // a tail that is no part of the save
}

// The holder: fill bytes with the save's bytes placed through the runs.
inline std::vector<uint8_t> make_holder(const std::vector<uint8_t>& file, const ByteRuns& runs) {
    std::vector<uint8_t> holder(holder_size_for(runs), HOLDER_FILL);
    size_t done = 0;
    for (const ByteRun& r : runs) {
        std::copy_n(file.begin() + static_cast<long>(done), r.length,
                    holder.begin() + static_cast<long>(r.offset));
        done += r.length;
    }
    return holder;
}

// The save's bytes read back out of a holder through the runs.
inline std::vector<uint8_t> through_runs(const std::vector<uint8_t>& holder, const ByteRuns& runs) {
    std::vector<uint8_t> out;
    for (const ByteRun& r : runs)
        out.insert(out.end(), holder.begin() + static_cast<long>(r.offset),
                   holder.begin() + static_cast<long>(r.offset + r.length));
    return out;
}

// Every holder byte that is no part of the save still holds the fill.
inline bool outside_untouched(const std::vector<uint8_t>& holder, const ByteRuns& runs) {
    std::vector<bool> inside(holder.size(), false);
    for (const ByteRun& r : runs)
        std::fill_n(inside.begin() + static_cast<long>(r.offset), r.length, true);
    for (size_t i = 0; i < holder.size(); ++i)
        if (!inside[i] && holder[i] != HOLDER_FILL) return false;
    return true;
}

} // namespace zvtest::holder
