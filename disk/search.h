// The search of a disk image for the folders that hold named files, with the runs of those
// files' bytes in the image file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk/byte_run.h"
#include "disk/fat.h"
#include "disk/sector_view.h"
#include "disk/source.h"

namespace disk {

// What a file found in an image was when it was loaded, enough to tell later whether it is
// still that file in those clusters: the container's sector map, the volume's layout, the
// file's folder entry and its chain (the same in every copy of the FAT).
struct FileProof {
    SectorView view;                  // the disk's bytes in the image file
    uint64_t volume_at = 0;           // disk byte of the volume's boot sector
    Layout layout;                    // of that volume
    uint64_t entry_at = 0;            // disk byte of the file's 32-byte folder entry
    uint64_t entry_offset = 0;        // the same entry, as a byte offset of the image file
    uint8_t entry[DOS_NAME + 1] = {}; // its name and attribute bytes as loaded
    uint16_t first_cluster = 0;
    uint32_t size = 0;
    std::vector<uint32_t> chain; // its clusters, in order, ending at the end-of-chain mark
};

struct FileFound {
    bool present = false;
    ByteRuns runs; // in the image file, in the file's order, trimmed to its size
    uint64_t size = 0;
    FileProof proof; // set when present and the folder's error is ""
};

struct FolderFound {
    std::string volume;           // "" on a floppy or a bare volume, "partition 2" on a hard disk
    std::string path;             // "/GAMES/ZORVAN", "/" for the root; names as Shift-JIS bytes
    std::vector<FileFound> files; // one for each name searched, in that order
    std::string error;            // a file present whose bytes cannot be had, else ""
    size_t present() const;
};

struct SearchResult {
    std::string kind; // the container, as recognise() names it
    // Every folder that holds at least one of the names; with a path, the folder at the path
    // on each volume that has it, whatever it holds.
    std::vector<FolderFound> folders;
    std::vector<std::string> problems; // parts of the image that could not be searched
    // Why nothing may be stored into the image (its header's write-protect mark), or "".
    std::string write_protected;
};

// Searches every folder of every volume (only the folder at `path` when it is given: its
// components as Shift-JIS bytes, any case) for the names (8.3, Shift-JIS bytes, any case).
// false with one line in *error when the image cannot be read at all.
bool search_image(const Source& source, const std::vector<std::string>& names,
                  const std::vector<std::string>* path, SearchResult* out, std::string* error);
// The same on one partition only (`partition` as the list numbers it, from 1; 0 for every
// volume); false with one line when the image has no such partition.
bool search_image(const Source& source, const std::vector<std::string>& names,
                  const std::vector<std::string>* path, unsigned partition, SearchResult* out,
                  std::string* error);

// A PATH-IN-IMAGE as typed: an optional partition as the list prints it ("2:/GAMES/ZORVAN";
// "partition 2: /GAMES/ZORVAN" too), then the path, still as typed ("/" when only the
// partition is given).
struct ImagePath {
    unsigned partition = 0; // 0: every volume
    std::string path;
};
// false with one line in *error for a partition number the table cannot hold (0, above 16).
bool parse_image_path(const std::string& typed, ImagePath* out, std::string* error);

// A folder as one types it after the image, also the place in messages: "2:/GAMES/ZORVAN" on
// partition 2 of a hard disk, "/GAMES/ZORVAN" on a floppy or a bare volume.
std::string place_name(const std::string& volume, const std::string& path);

// Reads again through `image` the container's sector map, the volume's layout, the file's
// folder entry (name, first cluster, size) and its chain in every copy of the FAT; false with
// one line in *why when anything differs from what was loaded (the file renamed, deleted or
// written anew, its data moved to other clusters, another chain linked into it), or when the
// image is now marked write-protected.
bool reprove_file(const Source& image, const FileProof& loaded, std::string* why);

} // namespace disk
