// Opening the save of the place in use for an editor: the plain file of the file folder, which
// no other editor may hold, or the save inside the place's disk image; either way long enough
// for all ten slots. The screens and the command line open it through here, so both refuse the
// same saves.
#pragma once
#include <cstdint>
#include <string>

// Why the save was not opened.
enum class SaveOpenFault { none, cannot_open, in_use, medium, too_short };

struct SaveOpening {
    SaveOpenFault fault = SaveOpenFault::none;
    uint64_t size = 0; // the save's length, when it was opened
    std::string error; // medium: the lines the image or the store's medium gave
};

// Opens the save into `save` and makes it the store's medium (journal recovered, locked); on
// a fault `save` is closed again.
SaveOpening open_save_file();
