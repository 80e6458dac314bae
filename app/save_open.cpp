#include "app/save_open.h"

#include "console/platform.h"
#include "save/medium.h"
#include "save/place.h"
#include "save/slots.h"

namespace {

SaveOpenFault open_plain_save(OpenMode mode, std::string* error) {
    const bool edit = mode == OpenMode::edit;
    save = open_plain_holder(dos_path(save_file), mode);
    if (save == nullptr) return SaveOpenFault::cannot_open;
    // One editor at a time: a second one would store over the first one's stores.
    if (edit && !lock_save()) return SaveOpenFault::in_use;
    if (!use_plain_save(error, mode)) return SaveOpenFault::medium;
    return SaveOpenFault::none;
}

} // namespace

SaveOpening open_save_file(OpenMode mode) {
    SaveOpening r;
    if (place_in_use().in_image)
        r.fault = open_place_save(&r.error, mode) ? SaveOpenFault::none : SaveOpenFault::medium;
    else
        r.fault = open_plain_save(mode, &r.error);
    if (r.fault == SaveOpenFault::none) {
        r.size = save_medium().size;
        r.notice = save_medium().notice;
        // A store would write tables into a file that is not laid out for them.
        if (r.size < SAVE_FILE_SIZE) r.fault = SaveOpenFault::too_short;
    }
    if (r.fault != SaveOpenFault::none) close_save();
    return r;
}
