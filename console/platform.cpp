#include "console/platform.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/frontend.h"

namespace {

std::string& folder() {
    static std::string f = ".";
    return f;
}

// The path of the folder entry that matches the name, or "" when there is none.
std::string find_entry(const char* name) {
    // Only the entries of the file folder are candidates: no path from outside is used.
    DIR* dir = opendir(folder().c_str());
    if (dir == nullptr) return "";
    std::string found;
    bool exact = false;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, name) != 0) continue;
        if (!exact) found = e->d_name;
        if (std::string(e->d_name) == name) exact = true; // the exact spelling wins
    }
    closedir(dir);
    return found.empty() ? found : folder() + "/" + found;
}

} // namespace

void set_file_folder(const char* f) {
    folder() = f;
}

const char* file_folder() {
    return folder().c_str();
}

FILE* dos_fopen(const char* name, const char* mode) {
    std::string path = find_entry(name);
    if (path.empty()) return nullptr;
    // A DOS file is a plain file: a folder, device or pipe of that name is not opened, and
    // O_NONBLOCK keeps a pipe from holding the open until a writer comes.
    int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_RDONLY;
    int fd = open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, mode);
    if (f == nullptr) close(fd);
    return f;
}

bool dos_stat(const char* name, struct stat* st) {
    std::string path = find_entry(name);
    return !path.empty() && stat(path.c_str(), st) == 0;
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
