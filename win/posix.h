// The POSIX calls the program makes, on Windows: what the C library of mingw-w64 lacks,
// declared here and made of Windows calls in posix.cpp. The Windows build includes this file
// before every source file, so that the rooms keep one spelling of each call.
#pragma once
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// stat and fstat with a file's identity, as the store compares it: the volume's serial number
// as st_dev and the file's index on it as st_ino (the C library of Windows gives neither).
// st_ino is 16 bits wide there: it holds the low bits of the index, which tell apart the files
// made near each other in time, as a save and a copy put in its place are.
#undef stat
#undef fstat
struct zv_stat : _stat64 {};
#define stat zv_stat
#define fstat zv_fstat
int zv_stat(const char* path, struct zv_stat* st);
int zv_fstat(int fd, struct zv_stat* st);

// Open flags the Windows C library has not: close-on-exec is "not inherited" there, the rest
// are this program's own bits, which open() below takes out and acts on.
constexpr int O_CLOEXEC = _O_NOINHERIT;
constexpr int O_NONBLOCK = 0;           // no pipe is ever opened by a plain file's name
constexpr int O_NOFOLLOW = 0x01000000;  // refuse a link (a reparse point) at the name
constexpr int O_DIRECTORY = 0x02000000; // the folder itself, for a sync that Windows needs not

// File names between the program's UTF-8 and Windows' UTF-16.
std::wstring utf16_name(const char* utf8);
std::string utf8_name(const wchar_t* utf16);

// Open with UTF-8 names and in binary mode, as a POSIX open does, taking O_NOFOLLOW and
// O_DIRECTORY. (An open without a mode is the C library's, in binary mode too: the programs
// are linked with binmode.o, and their manifest makes narrow names UTF-8.)
int open(const char* path, int flags, mode_t mode);

ssize_t pread(int fd, void* bytes, size_t size, off_t at);
ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at);
int fsync(int fd);
int fchmod(int fd, mode_t mode);
char* realpath(const char* path, char* resolved);
ssize_t readlink(const char* path, char* buf, size_t size);

// Advisory locks: the whole file (flock) and a byte range (the open file's own, as Linux's
// F_OFD_ locks are), both as LockFileEx locks, which Windows keeps per handle.
constexpr int LOCK_SH = 1, LOCK_EX = 2, LOCK_NB = 4, LOCK_UN = 8;
int flock(int fd, int operation);
constexpr int F_DUPFD_CLOEXEC = 1030, F_GETFL = 3, F_SETFL = 4, F_OFD_SETLK = 37, F_OFD_SETLKW = 38;
constexpr short F_RDLCK = 0, F_WRLCK = 1, F_UNLCK = 2;
struct flock {
    short l_type;
    short l_whence;
    off_t l_start;
    off_t l_len;
    int l_pid;
};
int fcntl(int fd, int command, ...);

#include "../port/cookie_io.h" // made of a temporary copy kept up with every write
// A stream over bytes in memory, read only.
FILE* fmemopen(void* bytes, size_t size, const char* mode);
