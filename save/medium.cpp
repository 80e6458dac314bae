#include "save/medium.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/platform.h"
#include "save/journal.h"
#include "save/slots.h"
#include "save/store_io.h"

namespace {

constexpr const char* BACKUP_SUFFIX = ".bak";

SaveMedium medium;
bool in_image = false;
struct stat opened {}; // the holder as it was opened

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the holder's name names now: the plain save is found as dos_fopen finds it.
bool stat_named(struct stat* st) {
    if (in_image) return stat(medium.holder_path.c_str(), st) == 0;
    return dos_stat(save_file, st);
}

uint64_t runs_length(const ByteRuns& runs) {
    uint64_t total = 0;
    for (const ByteRun& r : runs)
        total += r.length;
    return total;
}

// Every run lies inside the holder, and together they hold exactly the save's bytes.
bool runs_fit(const ByteRuns& runs, uint64_t size, uint64_t holder_size) {
    for (const ByteRun& r : runs)
        if (r.offset > holder_size || r.length > holder_size - r.offset) return false;
    return runs_length(runs) == size;
}

// One pass over the pieces of a range, calling `step(piece, offset in the range)`.
template <typename Step>
bool each_piece(const SaveMedium& m, uint64_t at, size_t length, Step step) {
    ByteRuns pieces;
    if (!holder_pieces(m.runs, at, length, &pieces)) return false;
    size_t done = 0;
    for (const ByteRun& p : pieces) {
        if (!step(p, done)) return false;
        done += static_cast<size_t>(p.length);
    }
    return true;
}

// Counts the medium's writes, so a stream's cached bytes are known to be stale.
uint64_t writes_made = 0;

// The stream over the save inside an image: reads through the runs, never writes. The C
// library reads an unbuffered cookie stream a byte at a time, so the stream keeps a chunk of
// the save's bytes of its own, dropped whenever the medium is written.
constexpr size_t STREAM_CHUNK = 4096;
struct RunStream {
    SaveMedium* m = nullptr;
    uint64_t pos = 0;
    uint8_t chunk[STREAM_CHUNK] = {};
    uint64_t chunk_at = 0;
    size_t chunk_length = 0;
    uint64_t chunk_writes = 0; // writes_made when the chunk was read
};

bool chunk_holds(const RunStream& s) {
    return s.chunk_writes == writes_made && s.pos >= s.chunk_at &&
           s.pos < s.chunk_at + s.chunk_length;
}

ssize_t run_stream_read(void* cookie, char* buf, size_t size) {
    RunStream* s = static_cast<RunStream*>(cookie);
    if (s->pos >= s->m->size) return 0;
    if (!chunk_holds(*s)) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(STREAM_CHUNK, s->m->size - s->pos));
        if (!medium_read(*s->m, s->pos, s->chunk, n)) {
            errno = EIO;
            return -1;
        }
        s->chunk_at = s->pos;
        s->chunk_length = n;
        s->chunk_writes = writes_made;
    }
    size_t from = static_cast<size_t>(s->pos - s->chunk_at);
    size_t n = std::min(size, s->chunk_length - from);
    std::memcpy(buf, s->chunk + from, n);
    s->pos += n;
    return static_cast<ssize_t>(n);
}

int run_stream_seek(void* cookie, off64_t* offset, int whence) {
    RunStream* s = static_cast<RunStream*>(cookie);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(s->pos)
                                        : static_cast<int64_t>(s->m->size);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    int64_t to = base + *offset;
    if (to < 0) {
        errno = EINVAL;
        return -1;
    }
    s->pos = static_cast<uint64_t>(to);
    *offset = to;
    return 0;
}

// Closing the stream gives the holder, and its lock, back.
int run_stream_close(void* cookie) {
    RunStream* s = static_cast<RunStream*>(cookie);
    int status = close(s->m->fd);
    s->m->fd = -1;
    delete s;
    return status;
}

FILE* open_run_stream() {
    cookie_io_functions_t io = {run_stream_read, nullptr, run_stream_seek, run_stream_close};
    RunStream* s = new RunStream;
    s->m = &medium;
    FILE* f = fopencookie(s, "rb", io);
    if (f == nullptr) {
        delete s;
        return nullptr;
    }
    setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

// The image's own name with the save's name after it, beside the image.
std::string image_backup_path(const std::string& holder) {
    return holder + "." + save_file + BACKUP_SUFFIX;
}

bool fail(std::string* error, const std::string& line) {
    if (error != nullptr) *error = line;
    return false;
}

// A new session on the medium: a journal left by a store cut short is dealt with first. The
// line of a store undone is shown at once, before the first screen.
bool take_over(std::string* error) {
    start_store_session();
    std::string line;
    switch (recover_journal(medium, &line)) {
    case Recovery::none:
    case Recovery::removed:
        return true;
    case Recovery::rolled_back:
        dos_printf("%s", line.c_str());
        return true;
    case Recovery::foreign:
    case Recovery::failed:
        break;
    }
    return fail(error, line);
}

} // namespace

bool holder_pieces(const ByteRuns& runs, uint64_t at, uint64_t length, ByteRuns* pieces) {
    pieces->clear();
    uint64_t run_start = 0; // where the run begins in the save's bytes
    for (const ByteRun& r : runs) {
        if (length == 0) break;
        uint64_t run_end = run_start + r.length;
        if (at < run_end) {
            uint64_t skip = at - run_start;
            uint64_t take = std::min(length, r.length - skip);
            pieces->push_back({r.offset + skip, take});
            at += take;
            length -= take;
        }
        run_start = run_end;
    }
    return length == 0;
}

bool medium_read(const SaveMedium& m, uint64_t at, uint8_t* out, size_t length) {
    return each_piece(m, at, length, [&](const ByteRun& p, size_t done) {
        size_t n = static_cast<size_t>(p.length);
        return pread(m.fd, out + done, n, static_cast<off_t>(p.offset)) == static_cast<ssize_t>(n);
    });
}

bool medium_write(const SaveMedium& m, uint64_t at, const uint8_t* bytes, size_t length) {
    ++writes_made;
    return each_piece(m, at, length, [&](const ByteRun& p, size_t done) {
        return pwrite_all(m.fd, bytes + done, static_cast<size_t>(p.length),
                          static_cast<off_t>(p.offset));
    });
}

bool lock_holder(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    return errno != EWOULDBLOCK;
}

bool use_plain_save(std::string* error) {
    forget_medium();
    int fd = fileno(save);
    if (fd < 0 || fstat(fd, &opened) != 0)
        return fail(error, std::string("\n") + save_file +
                               ": its size cannot be read; nothing was written to it\n");
    setvbuf(save, nullptr, _IONBF, 0);
    in_image = false;
    medium.fd = fd;
    medium.holder_path = std::string(file_folder()) + "/" + save_file;
    medium.backup_path = medium.holder_path + BACKUP_SUFFIX;
    medium.size = static_cast<uint64_t>(opened.st_size);
    medium.runs = {{0, medium.size}};
    return take_over(error);
}

bool open_save_in_image(const std::string& holder, const ByteRuns& runs, uint64_t size,
                        std::string* error) {
    forget_medium();
    const std::string nothing = "; nothing was written to it\n";
    int fd = open(holder.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return fail(error, "\n" + holder + " cannot be opened for writing" + nothing);
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        return fail(error, "\n" + holder + " is not a plain file" + nothing);
    }
    if (!lock_holder(fd)) {
        close(fd);
        return fail(error, "\n" + holder + " is in use by another editor" + nothing);
    }
    if (!runs_fit(runs, size, static_cast<uint64_t>(opened.st_size))) {
        close(fd);
        return fail(error, "\n" + holder + ": " + save_file + " lies outside the image" + nothing);
    }
    in_image = true;
    medium.fd = fd;
    medium.holder_path = holder;
    medium.backup_path = image_backup_path(holder);
    medium.runs = runs;
    medium.size = size;
    if (!take_over(error)) {
        close(fd);
        forget_medium();
        return false;
    }
    save = open_run_stream();
    if (save == nullptr) {
        close(fd);
        forget_medium();
        return fail(error, "\n" + holder + " cannot be read" + nothing);
    }
    return true;
}

const SaveMedium& save_medium() {
    return medium;
}

void forget_medium() {
    medium = SaveMedium{};
    in_image = false;
}

bool medium_unchanged() {
    if (medium.fd < 0) return false;
    struct stat now {};
    struct stat named {};
    if (fstat(medium.fd, &now) != 0 || !stat_named(&named)) return false;
    return same_file(now, opened) && now.st_size == opened.st_size && same_file(named, opened);
}
