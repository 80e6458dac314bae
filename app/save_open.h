// Opening the save file of the file folder for an editor: the file must be a plain file that
// no other editor holds and that is long enough for all ten slots. The screens and the command
// line open it through here, so both refuse the same files.
#pragma once

// Why the save file was not opened.
enum class SaveOpenFault { none, cannot_open, in_use, size_unknown, too_short };

struct SaveOpening {
    SaveOpenFault fault = SaveOpenFault::none;
    long long size = 0; // the file's length, when it could be read
};

// Opens `save_file` into `save` with mode "rb" or "rb+", locks it and checks its size; on
// success notes the file for the stores. On a fault `save` is closed again, except after
// cannot_open, where it was never opened.
SaveOpening open_save_file(const char* mode);
