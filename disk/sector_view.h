// A disk's bytes, counted from its first physical sector, mapped to where they lie in the
// holding file: one stretch for flat containers, one per sector for D88 and NFD.
#pragma once
#include <cstdint>
#include <vector>

#include "disk/byte_run.h"
#include "disk/source.h"

namespace disk {

class SectorView {
  public:
    // Disk bytes [at, at + length) are the holder's bytes from `offset`. Call finish() after
    // the last one.
    void add(uint64_t at, uint64_t offset, uint64_t length);
    // Sort the stretches and join the neighbours; false when two of them overlap.
    bool finish();
    // One past the last disk byte held.
    uint64_t end() const;
    // The holder runs of disk bytes [at, at + length), in order; false when part of the range
    // is not held (a sector missing or stored short).
    bool runs(uint64_t at, uint64_t length, ByteRuns* out) const;
    // Read disk bytes through the runs; false as for runs(), or when the read fails.
    bool read(const Source& source, uint64_t at, size_t length, uint8_t* out) const;
    bool operator==(const SectorView& other) const { return stretches_ == other.stretches_; }

  private:
    struct Stretch {
        uint64_t at, offset, length;
        bool operator==(const Stretch& o) const {
            return at == o.at && offset == o.offset && length == o.length;
        }
    };
    std::vector<Stretch> stretches_;
};

// Append a run, joined to the last one when it continues it.
void append_run(ByteRuns& runs, ByteRun run);

} // namespace disk
