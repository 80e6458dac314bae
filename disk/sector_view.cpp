/*
 * Maps ranges of disk bytes to where they lie in the holding file. add() collects stretches in any
 * order, and finish() sorts and joins them. runs() and read() find their start by binary search,
 * so they rely on that order.
 */
#include "disk/sector_view.h"

#include <algorithm>

namespace disk {

void append_run(ByteRuns& runs, ByteRun run) {
    if (run.length == 0) return;
    // Runs {100, 50} and {150, 20} become {100, 70}; a gap or a step backwards in the file starts
    // a new run.
    if (!runs.empty() && runs.back().offset + runs.back().length == run.offset)
        runs.back().length += run.length;
    else
        runs.push_back(run);
}

void SectorView::add(uint64_t at, uint64_t offset, uint64_t length) {
    if (length > 0) stretches_.push_back({at, offset, length});
}

bool SectorView::finish() {
    std::sort(stretches_.begin(), stretches_.end(),
              [](const Stretch& a, const Stretch& b) { return a.at < b.at; });
    std::vector<Stretch> joined;
    for (const Stretch& s : stretches_) {
        if (!joined.empty()) {
            Stretch& last = joined.back();
            if (last.at + last.length > s.at) return false;
            // Neighbours on the disk are joined only if they also touch in the file, since one
            // stretch has a single offset.
            if (last.at + last.length == s.at && last.offset + last.length == s.offset) {
                last.length += s.length;
                continue;
            }
        }
        joined.push_back(s);
    }
    stretches_ = std::move(joined);
    return true;
}

uint64_t SectorView::end() const {
    return stretches_.empty() ? 0 : stretches_.back().at + stretches_.back().length;
}

bool SectorView::runs(uint64_t at, uint64_t length, ByteRuns* out) const {
    out->clear();
    // Keeps at + length from wrapping past the 64-bit range.
    if (at > UINT64_MAX - length) return false;
    // The last stretch that starts at or before `at`.
    auto it = std::upper_bound(stretches_.begin(), stretches_.end(), at,
                               [](uint64_t pos, const Stretch& s) { return pos < s.at; });
    if (it == stretches_.begin()) return length == 0;
    --it;
    while (length > 0) {
        // Each later stretch must begin exactly where the last one ended, so a gap fails here,
        // with the runs found so far left in *out.
        if (it == stretches_.end() || at < it->at || at >= it->at + it->length) return false;
        uint64_t inside = at - it->at;
        uint64_t take = std::min(length, it->length - inside);
        append_run(*out, {it->offset + inside, take});
        at += take;
        length -= take;
        ++it;
    }
    return true;
}

bool SectorView::read(const Source& source, uint64_t at, size_t length, uint8_t* out) const {
    // Most reads lie in one stretch: read them without gathering the runs.
    auto it = std::upper_bound(stretches_.begin(), stretches_.end(), at,
                               [](uint64_t pos, const Stretch& s) { return pos < s.at; });
    if (it != stretches_.begin()) {
        --it;
        // Testing length first keeps the subtraction from going below zero.
        if (at >= it->at && length <= it->length && at - it->at <= it->length - length)
            return read_exact(source, it->offset + (at - it->at), length, out);
    }
    ByteRuns pieces;
    if (!runs(at, length, &pieces)) return false;
    for (const ByteRun& r : pieces) {
        if (!read_exact(source, r.offset, static_cast<size_t>(r.length), out)) return false;
        out += r.length;
    }
    return true;
}

} // namespace disk
