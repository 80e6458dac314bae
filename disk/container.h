// The container of a disk image, recognised by its content (signature, header, size): where
// each byte of the disk lies in the image file.
#pragma once
#include <cstdint>
#include <string>

#include "disk/sector_view.h"
#include "disk/source.h"

namespace disk {

struct Disk {
    std::string kind; // what the image is, for messages: "D88 floppy image"
    bool floppy = false;
    // Physical geometry; 0 where the container does not say (a raw hard disk).
    uint32_t sector_size = 0, sectors = 0, heads = 0, cylinders = 0;
    SectorView view; // disk bytes from physical sector 0 -> image file bytes
    // Why nothing may be stored into the image, or "": its header's write-protect mark.
    std::string write_protected;
};

// Recognise the container; false with one line in *error when the file is no image this
// reader knows, or its header claims more than the file holds.
bool recognise(const Source& source, Disk* disk, std::string* error);

// A floppy format of the PC-98 by its raw size, or nullptr.
struct FloppyFormat {
    uint64_t raw_size;
    uint32_t cylinders, heads, sectors, sector_size;
};
const FloppyFormat* floppy_by_size(uint64_t raw_size);

} // namespace disk
