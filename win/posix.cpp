#include "win/posix.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

std::wstring utf16_name(const char* utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

std::string utf8_name(const wchar_t* utf16) {
    int n = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, utf16, -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

namespace {

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// errno for the last Windows error, as the POSIX call would have set it.
int posix_error() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_LOCK_VIOLATION:
        return EWOULDBLOCK;
    case ERROR_HANDLE_EOF:
        return 0;
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

int fail_with(int error) {
    errno = error;
    return -1;
}

// A positioned read or write leaves the file's own position where it was, as pread does.
template <typename Transfer> ssize_t at_offset(int fd, off_t at, Transfer transfer) {
    HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE) return fail_with(EBADF);
    LARGE_INTEGER zero{}, was{};
    if (!SetFilePointerEx(h, zero, &was, FILE_CURRENT)) return fail_with(posix_error());
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<uint64_t>(at));
    where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(at) >> 32);
    DWORD done = 0;
    bool ok = transfer(h, &where, &done);
    int error = ok ? 0 : posix_error();
    SetFilePointerEx(h, was, nullptr, FILE_BEGIN);
    if (!ok && error != 0) return fail_with(error);
    return static_cast<ssize_t>(done);
}

constexpr DWORD TRANSFER_LIMIT = 1u << 30; // ReadFile and WriteFile take 32-bit lengths

DWORD transfer_length(size_t size) {
    return static_cast<DWORD>(size < TRANSFER_LIMIT ? size : TRANSFER_LIMIT);
}

void refresh_cookie_streams();

void add_identity(HANDLE h, struct zv_stat* st) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return;
    st->st_dev = info.dwVolumeSerialNumber;
    st->st_ino = static_cast<_ino_t>(info.nFileIndexLow);
    st->st_nlink = static_cast<short>(info.nNumberOfLinks);
}

} // namespace

int zv_fstat(int fd, struct zv_stat* st) {
    if (_fstat64(fd, st) != 0) return -1;
    add_identity(handle_of(fd), st);
    return 0;
}

int zv_stat(const char* path, struct zv_stat* st) {
    std::wstring name = utf16_name(path);
    if (_wstat64(name.c_str(), st) != 0) return -1;
    HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        add_identity(h, st);
        CloseHandle(h);
    }
    return 0;
}

int open(const char* path, int flags, mode_t mode) {
    std::wstring name = utf16_name(path);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (flags & O_NOFOLLOW && attributes != INVALID_FILE_ATTRIBUTES &&
        attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return fail_with(ELOOP);
    if (flags & O_DIRECTORY) {
        // Windows keeps a folder's entries without a sync of the folder: the device that takes
        // any sync stands in for it.
        if (attributes == INVALID_FILE_ATTRIBUTES) return fail_with(ENOENT);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return fail_with(ENOTDIR);
        return _wopen(L"NUL", _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    }
    int plain = flags & ~(O_NOFOLLOW | O_DIRECTORY);
    int permission = mode & _S_IWRITE ? _S_IREAD | _S_IWRITE : _S_IREAD;
    return _wopen(name.c_str(), plain | _O_BINARY, permission);
}

ssize_t pread(int fd, void* bytes, size_t size, off_t at) {
    return at_offset(fd, at, [&](HANDLE h, OVERLAPPED* where, DWORD* done) {
        return ReadFile(h, bytes, transfer_length(size), done, where) != 0 ||
               GetLastError() == ERROR_HANDLE_EOF;
    });
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) {
    ssize_t n = at_offset(fd, at, [&](HANDLE h, OVERLAPPED* where, DWORD* done) {
        return WriteFile(h, bytes, transfer_length(size), done, where) != 0;
    });
    if (n > 0) refresh_cookie_streams();
    return n;
}

int fsync(int fd) {
    HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE) return fail_with(EBADF);
    if (FlushFileBuffers(h)) return 0;
    // A device (the folder's stand-in) has nothing to flush.
    return fail_with(GetFileType(h) == FILE_TYPE_DISK ? posix_error() : EINVAL);
}

int fchmod(int, mode_t) {
    return 0; // a new file inherits its folder's access list, which is what Windows has
}

char* realpath(const char* path, char* resolved) {
    std::wstring name = utf16_name(path);
    HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = posix_error();
        return nullptr;
    }
    wchar_t final_path[MAX_PATH * 4];
    DWORD n = GetFinalPathNameByHandleW(h, final_path, MAX_PATH * 4, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= MAX_PATH * 4) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    const wchar_t* shown = final_path;
    if (std::wcsncmp(shown, L"\\\\?\\", 4) == 0) shown += 4;
    std::string out = utf8_name(shown);
    for (char& c : out)
        if (c == '\\') c = '/';
    char* into = resolved != nullptr ? resolved : static_cast<char*>(std::malloc(out.size() + 1));
    if (into == nullptr) return nullptr;
    std::memcpy(into, out.c_str(), out.size() + 1);
    return into;
}

ssize_t readlink(const char*, char*, size_t) {
    return fail_with(EINVAL); // no /proc to read a descriptor's name from
}

namespace {

// flock's byte is the last a lock can name; a range "to the end of the file" stops before it,
// since Windows keeps a handle's own locks from overlapping.
constexpr uint64_t FLOCK_BYTE = 0xFFFFFFFFFFFFFFFEull;

int lock_range(int fd, bool exclusive, bool wait, DWORD low, DWORD high, OVERLAPPED* at) {
    DWORD flags =
        (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(handle_of(fd), flags, 0, low, high, at)) return 0;
    return fail_with(GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING
                         ? EWOULDBLOCK
                         : posix_error());
}

} // namespace

// flock's lock is one byte far beyond any file's end, so it never keeps a reader or writer of the
// file's bytes out, only another flock; the byte-range locks of fcntl cover the bytes they name.
int flock(int fd, int operation) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(FLOCK_BYTE);
    at.OffsetHigh = static_cast<DWORD>(FLOCK_BYTE >> 32);
    if (operation & LOCK_UN)
        return UnlockFileEx(handle_of(fd), 0, 1, 0, &at) ? 0 : fail_with(EINVAL);
    return lock_range(fd, operation & LOCK_EX, !(operation & LOCK_NB), 1, 0, &at);
}

int fcntl(int fd, int command, ...) {
    va_list ap;
    va_start(ap, command);
    int result = 0;
    if (command == F_OFD_SETLK || command == F_OFD_SETLKW) {
        struct flock* l = va_arg(ap, struct flock*);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<uint64_t>(l->l_start));
        at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(l->l_start) >> 32);
        uint64_t start = static_cast<uint64_t>(l->l_start);
        uint64_t length = l->l_len == 0 ? FLOCK_BYTE - start : static_cast<uint64_t>(l->l_len);
        DWORD low = static_cast<DWORD>(length);
        DWORD high = static_cast<DWORD>(length >> 32);
        if (l->l_type == F_UNLCK)
            result = UnlockFileEx(handle_of(fd), 0, low, high, &at) ? 0 : fail_with(EINVAL);
        else
            result = lock_range(fd, l->l_type == F_WRLCK, command == F_OFD_SETLKW, low, high, &at);
    } else if (command == F_DUPFD_CLOEXEC) {
        result = _dup(fd); // the same file object, so its locks too
    } else if (command != F_GETFL && command != F_SETFL) {
        result = fail_with(EINVAL);
    }
    va_end(ap);
    return result;
}

namespace {

// A stream of fopencookie: the C library of Windows has no stream of the program's own, so the
// stream is a temporary file holding what the cookie reads, read again whenever this process
// writes a file (a store changes what the cookie reads). The programs are linked with
// --wrap=fclose, so that closing the stream closes its cookie, as glibc's does.
struct CookieStream {
    void* cookie;
    cookie_io_functions_t io;
    FILE* mirror;
    std::wstring path;
};

std::vector<CookieStream>& cookie_streams() {
    static std::vector<CookieStream> streams;
    return streams;
}

bool refreshing = false;

// Copy everything the cookie reads into the mirror, leaving the mirror's position as it was.
bool fill_mirror(CookieStream& s) {
    off64_t start = 0;
    if (s.io.seek == nullptr || s.io.seek(s.cookie, &start, SEEK_SET) != 0) return false;
    long long was = _ftelli64(s.mirror);
    if (_fseeki64(s.mirror, 0, SEEK_SET) != 0) return false;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = s.io.read(s.cookie, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) break;
        if (std::fwrite(buf, 1, static_cast<size_t>(n), s.mirror) != static_cast<size_t>(n))
            return false;
    }
    std::fflush(s.mirror);
    return _fseeki64(s.mirror, was < 0 ? 0 : was, SEEK_SET) == 0;
}

void refresh_cookie_streams() {
    if (refreshing) return;
    refreshing = true;
    for (CookieStream& s : cookie_streams())
        fill_mirror(s);
    refreshing = false;
}

// A temporary file removed when its last handle closes, as a read-write stream.
FILE* temporary_stream(std::wstring* path) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"zve", 0, name) == 0)
        return nullptr;
    HANDLE h = CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* f = _fdopen(fd, "w+b");
    if (f == nullptr) _close(fd);
    if (path != nullptr) *path = name;
    return f;
}

} // namespace

FILE* fopencookie(void* cookie, const char* mode, cookie_io_functions_t io) {
    if (std::strchr(mode, 'w') != nullptr || std::strchr(mode, '+') != nullptr ||
        io.read == nullptr)
        return fail_with(EINVAL), nullptr;
    CookieStream s{cookie, io, nullptr, {}};
    s.mirror = temporary_stream(&s.path);
    if (s.mirror == nullptr) return fail_with(EIO), nullptr;
    if (!fill_mirror(s)) {
        std::fclose(s.mirror);
        return fail_with(EIO), nullptr;
    }
    cookie_streams().push_back(s);
    return s.mirror;
}

extern "C" int __real_fclose(FILE* f);

// fclose, for every stream of the program: a stream of fopencookie closes its cookie too.
extern "C" int __wrap_fclose(FILE* f) {
    std::vector<CookieStream>& streams = cookie_streams();
    for (size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].mirror != f) continue;
        CookieStream closing = streams[i];
        streams.erase(streams.begin() + static_cast<long>(i));
        int status = __real_fclose(f);
        int cookie_status = closing.io.close != nullptr ? closing.io.close(closing.cookie) : 0;
        return status != 0 ? status : cookie_status;
    }
    return __real_fclose(f);
}

FILE* fmemopen(void* bytes, size_t size, const char* mode) {
    if (std::strchr(mode, 'w') != nullptr || std::strchr(mode, '+') != nullptr)
        return fail_with(EINVAL), nullptr;
    FILE* f = temporary_stream(nullptr);
    if (f == nullptr) return fail_with(EIO), nullptr;
    if (std::fwrite(bytes, 1, size, f) != size || _fseeki64(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return fail_with(EIO), nullptr;
    }
    return f;
}

namespace {

// Standard input, output and error carry bytes as they are, as on POSIX: no CR is added
// before a newline nor taken away.
struct BinaryStandardStreams {
    BinaryStandardStreams() {
        for (FILE* f : {stdin, stdout, stderr})
            _setmode(_fileno(f), _O_BINARY);
    }
} binary_standard_streams;

} // namespace
