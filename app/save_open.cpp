#include "app/save_open.h"

#include <sys/stat.h>

#include "console/platform.h"
#include "save/slots.h"

namespace {

// The size of the open save file, or -1 when it cannot be read.
long long open_file_size() {
    struct stat st {};
    if (fstat(fileno(save), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

} // namespace

SaveOpening open_save_file(const char* mode) {
    SaveOpening r;
    save = dos_fopen(save_file, mode);
    if (save == nullptr) {
        r.fault = SaveOpenFault::cannot_open;
        return r;
    }
    // One editor at a time: a second one would store over the first one's stores.
    if (!lock_save()) {
        r.fault = SaveOpenFault::in_use;
    } else if ((r.size = open_file_size()) < 0) {
        r.fault = SaveOpenFault::size_unknown;
    } else if (r.size < SAVE_FILE_SIZE) {
        // A store would write tables into a file that is not laid out for them.
        r.fault = SaveOpenFault::too_short;
    }
    if (r.fault != SaveOpenFault::none) {
        close_save();
        return r;
    }
    note_save_file();
    return r;
}
