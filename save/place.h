// Where the editor's two files are: a folder, or a folder inside a disk image (a floppy or
// hard-disk image of a PC-98 emulator), with the runs of their bytes in the image.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disk/byte_run.h"
#include "disk/search.h"
#include "save/medium.h"

// The image as opened for the search: the one descriptor the font, the save's reads and its
// stores go through (read-write when the file allows it), closed with the last Place holding it.
struct ImageFile {
    int fd = -1;
    bool writable = false;
    ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();
};

struct Place {
    bool in_image = false;           // false: a folder (set_file_folder(folder) as today)
    std::string folder;              // the folder, when not an image
    std::string image;               // the image path, when in an image
    std::string where;               // for messages: "game.hdi: partition 1: /GAMES/ZORVAN"
    std::string path_in_image;       // as given, or empty
    uint64_t device = 0, inode = 0;  // the image searched
    disk::FileProof save_proof;      // the save's folder entry and chain as searched
    std::string write_protected;     // why the image takes no store (its header's mark), or ""
    std::shared_ptr<ImageFile> file; // the image's descriptor, when in an image
    ByteRuns save_runs;
    uint64_t save_size = 0;
    bool font_found = false;
    ByteRuns font_runs;
    uint64_t font_size = 0;
};

// Resolve PLACE (and the optional path inside an image, which may name its partition as the
// list prints it: "2:/GAMES/ZORVAN"): false with the lines to print, each ending in a newline. No
// PLACE (nullptr): the current folder.
bool find_place(const char* place, const char* path_in_image, Place* out, std::string* error);

// The place the editor opens its files in; set before it runs. A folder place becomes the file
// folder. Until then: the file folder.
void use_place(const Place& place);
const Place& place_in_use();

// Hand the font loader the font's bytes, read from the image of the place in use (or nothing,
// for a folder: it opens the file as ever). false with one line in *error.
bool read_place_font(std::string* error);
// Open the save inside the image of the place in use as `save`, the store's medium over the
// save's runs. false with one line in *error.
bool open_place_save(std::string* error, OpenMode mode = OpenMode::edit);

// Note the save's bytes in the image (a hash, read in chunks) as this editor is about to read
// a slot's tables from them, or the whole save, for a store to be made over them; a store is
// refused until they are noted. false when they cannot be read. Nothing for a plain save or a
// read-only one.
bool note_image_read();
// The save's bytes in the image are still what this editor last read or stored there: an
// emulator that holds the disk may have written it meanwhile. Always true for a plain save.
bool image_save_as_known();
// The save found again through the open image's descriptor is the one opened: the same file
// of the image at the same runs and size (a save renamed, replaced or moved inside the image
// meanwhile is not). Always true for a plain save; false with the line in *why.
bool reprove_image_save(std::string* why);
// Note the save's bytes as this editor has just stored them (a hash, read in chunks).
void note_image_store();
