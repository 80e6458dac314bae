// Opening the save of the place in use: the plain file of the file folder, or the save inside
// the place's disk image; either way long enough for all ten slots. The screens and the
// command line open it through here, so both refuse the same saves.
//
// For an editor (OpenMode::edit): read-write, no other editor may hold it, a journal left by
// a store cut short is put back (its line in `notice`). For a reader (OpenMode::read_only,
// the check and export kind of command): opened O_RDONLY (a read-only file, image or mount is
// fine), no editor's lock taken (it opens while an editor holds the save; each read_data
// waits for a store in progress, and a store waits for a read in progress), a leftover journal
// reported in `notice` and left alone, nothing written, and write_save refuses.
#pragma once
#include <cstdint>
#include <string>

#include "save/medium.h"

// Why the save was not opened.
enum class SaveOpenFault { none, cannot_open, in_use, medium, too_short };

struct SaveOpening {
    SaveOpenFault fault = SaveOpenFault::none;
    uint64_t size = 0;  // the save's length, when it was opened
    std::string error;  // medium: the lines the image or the store's medium gave
    std::string notice; // opened: a line to show first (a store put back, a journal found)
};

// Opens the save into `save` and makes it the store's medium (journal dealt with as the mode
// says; locked for edit); on a fault `save` is closed again.
SaveOpening open_save_file(OpenMode mode = OpenMode::edit);
