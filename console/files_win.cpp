/*
 * Lists, opens and examines host files through Win32 calls and the C runtime; folder listing,
 * opening and the existence test pass wide names to the system.
 */
#include "console/files.h"

#include <sys/stat.h>
#include <windows.h>

namespace con {

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(utf16_name((folder + "/*").c_str()).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do
        names.push_back(utf8_name(found.cFileName));
    while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

FILE* open_plain_file(const std::string& path, bool for_writing) {
    // Only a plain file: GetFileAttributes tells a folder or a device without opening it.
    std::wstring wide = utf16_name(path.c_str());
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return nullptr;
    FILE* f = _wfopen(wide.c_str(), for_writing ? L"rb+" : L"rb");
    if (f == nullptr) return nullptr;
    struct _stat64 st {};
    // The attributes were read by name before the open, so the opened stream is checked itself;
    // fclose also releases its descriptor.
    if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        fclose(f);
        return nullptr;
    }
    return f;
}

bool stat_path(const std::string& path, struct stat* st) {
    return ::stat(path.c_str(), st) == 0; // win/posix.h's, with the file's identity
}

bool entry_exists(const std::string& path) {
    return GetFileAttributesW(utf16_name(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace con
