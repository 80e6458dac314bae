#include "console/platform.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "console/files.h"
#include "console/frontend.h"

namespace {

std::string& folder() {
    static std::string f = ".";
    return f;
}

// A name that can only be an entry of the folder itself.
bool plain_name(const char* name) {
    return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && *name != '\0';
}

// The path of the folder entry that matches the name, or "" when there is none.
std::string find_entry(const char* name) {
    // The exact spelling wins over any other: when it is there, the folder is not listed.
    std::string spelt = folder() + "/" + name;
    if (plain_name(name) && con::entry_exists(spelt)) return spelt;
    // Only the entries of the file folder are candidates: no path from outside is used.
    std::string found;
    bool exact = false;
    for (const std::string& entry : con::folder_names(folder())) {
        if (strcasecmp(entry.c_str(), name) != 0) continue;
        if (!exact) found = entry;
        if (entry == name) exact = true; // the exact spelling wins
    }
    return found.empty() ? found : folder() + "/" + found;
}

} // namespace

std::string dos_path(const char* name) {
    return find_entry(name);
}

void set_file_folder(const char* f) {
    folder() = f;
}

const char* file_folder() {
    return folder().c_str();
}

FILE* dos_fopen(const char* name, const char* mode) {
    std::string path = find_entry(name);
    // A DOS file is a plain file: a folder, device or pipe of that name is not opened.
    if (path.empty()) return nullptr;
    return con::open_plain_file(path, std::strchr(mode, '+') != nullptr);
}

bool dos_stat(const char* name, struct stat* st) {
    std::string path = find_entry(name);
    return !path.empty() && con::stat_path(path, st);
}

void dos_printf(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (!con::has_frontend()) {  // the command line: no screen to give back, and its
        std::fputs(buf, stderr); // standard output may be an export's bytes
        return;
    }
    con::Frontend& f = con::frontend();
    f.restore();
    f.write_stdout(buf);
}

void dos_exit(int status) {
    con::frontend().end(status);
    std::abort(); // a front end that returned from end()
}
