#include "console/platform.h"

#include <cstdarg>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <strings.h>

#include "console/frontend.h"

namespace {

std::string& folder() {
    static std::string f = ".";
    return f;
}

} // namespace

void set_file_folder(const char* f) { folder() = f; }

const char* file_folder() { return folder().c_str(); }

FILE* dos_fopen(const char* name, const char* mode) {
    // Only the entries of the file folder are candidates: no path from outside is used.
    DIR* dir = opendir(folder().c_str());
    if (dir == nullptr) return nullptr;
    std::string found;
    bool exact = false;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, name) != 0) continue;
        if (!exact) found = e->d_name;
        if (std::string(e->d_name) == name) exact = true; // the exact spelling wins
    }
    closedir(dir);
    if (found.empty()) return nullptr;
    return std::fopen((folder() + "/" + found).c_str(), mode);
}

void dos_printf(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    con::Frontend& f = con::frontend();
    f.restore();
    f.write_stdout(buf);
}

void dos_exit(int status) {
    con::frontend().end(status);
    std::abort(); // a front end that returned from end()
}
