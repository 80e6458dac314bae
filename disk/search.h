// The search of a disk image for the folders that hold named files, with the runs of those
// files' bytes in the image file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk/byte_run.h"
#include "disk/source.h"

namespace disk {

struct FileFound {
    bool present = false;
    ByteRuns runs; // in the image file, in the file's order, trimmed to its size
    uint64_t size = 0;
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
};

// Searches every folder of every volume (only the folder at `path` when it is given: its
// components as Shift-JIS bytes, any case) for the names (8.3, Shift-JIS bytes, any case).
// false with one line in *error when the image cannot be read at all.
bool search_image(const Source& source, const std::vector<std::string>& names,
                  const std::vector<std::string>* path, SearchResult* out, std::string* error);

// A volume's name and a path as one place for messages: "partition 2: /GAMES/ZORVAN".
std::string place_name(const std::string& volume, const std::string& path);

} // namespace disk
