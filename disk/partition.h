// The FAT volumes of a disk: the whole of a floppy or of a bare volume, or the MS-DOS
// partitions of a PC-98 hard disk's partition table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk/container.h"
#include "disk/source.h"

namespace disk {

struct VolumeAt {
    std::string name;    // "" for a floppy or a bare volume, "partition 2" on a hard disk
    uint64_t start = 0;  // disk byte of its boot sector
    unsigned number = 0; // 2 for "partition 2"; 0 for a floppy or a bare volume
};

constexpr unsigned MAX_PARTITIONS = 16; // entries of the PC-98 partition table

// The volumes; partitions that cannot be used are named in *problems, one line each. false
// with one line in *error when the disk holds none at all.
bool find_volumes(const Source& source, const Disk& disk, std::vector<VolumeAt>* out,
                  std::vector<std::string>* problems, std::string* error);

} // namespace disk
