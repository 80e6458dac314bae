#include "save/medium.h"

#include <cerrno>
#include <climits>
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
constexpr unsigned PERMISSION_BITS = 07777;

// A 64-bit hash of bytes given in pieces whose lengths, all but the last, are multiples of 8:
// xxHash64's rounds over 8-byte words on four lanes, so that it runs at memory speed. Each
// round is one-to-one in its lane for a given word and in the word for a given lane, so bytes
// that differ in one word always hash differently.
class WordHash {
  public:
    void add(const uint8_t* bytes, size_t n) {
        size_t at = 0;
        for (; at + WORD <= n; at += WORD) {
            uint64_t w = 0;
            std::memcpy(&w, bytes + at, WORD); // the host's order: the hash never leaves it
            round(w);
        }
        if (at < n) { // the last piece's tail, as a word of its own
            uint64_t w = 0;
            std::memcpy(&w, bytes + at, n - at);
            round(w);
        }
        length_ += n;
    }
    uint64_t value() const {
        uint64_t h = length_;
        for (uint64_t lane : lanes_)
            h = rotl(h, LANE_TURN) * PRIME_1 + lane;
        return h;
    }

  private:
    static constexpr size_t WORD = 8, LANES = 4;
    static constexpr uint64_t PRIME_1 = 0x9E3779B185EBCA87ULL, PRIME_2 = 0xC2B2AE3D27D4EB4FULL;
    static constexpr int ROUND_TURN = 31, LANE_TURN = 27;
    static uint64_t rotl(uint64_t v, int by) { return v << by | v >> (64 - by); }
    void round(uint64_t w) {
        uint64_t& lane = lanes_[words_++ % LANES];
        lane = rotl(lane + w * PRIME_2, ROUND_TURN) * PRIME_1;
    }
    uint64_t lanes_[LANES] = {PRIME_1 + PRIME_2, PRIME_2, 0, 0 - PRIME_1};
    uint64_t words_ = 0, length_ = 0;
};

SaveMedium medium;

// What the holder's name names now: the plain save is found as dos_fopen finds it.
bool stat_named(const SaveMedium& m, struct stat* st) {
    const std::string path = m.in_image ? m.holder_path : dos_path(save_file);
    return !path.empty() && store_calls.stat_path(path.c_str(), st) == 0;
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
    uint64_t chunk_writes = 0; // the medium's writes when the chunk was read
};

bool chunk_holds(const RunStream& s) {
    return s.chunk_writes == s.m->writes && s.pos >= s.chunk_at &&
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
        s->chunk_writes = s->m->writes;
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

// Closing the stream gives the holder, and its lock, back (the place may keep a descriptor of
// the same open file, which would keep the lock).
int run_stream_close(void* cookie) {
    RunStream* s = static_cast<RunStream*>(cookie);
    if (s->m->mode == OpenMode::edit) store_calls.flock(s->m->fd, LOCK_UN); // shared with the place
    int status = store_calls.close(s->m->fd);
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

// The real path of the open file, or `named` when the system cannot tell it. A file named in
// the current folder is found there first: /proc makes its entries for the process at the
// first look, which cost more than the rest of a start's file look-ups together.
std::string real_path_of(int fd, const std::string& named, uint64_t device, uint64_t inode) {
    std::string here = path_in_current_folder(named, device, inode);
    if (!here.empty()) return here;
    char link[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char real[PATH_MAX];
    ssize_t n = store_calls.readlink(link, real, sizeof real - 1);
    if (n > 0 && real[0] == '/') return std::string(real, static_cast<size_t>(n));
    std::string resolved = resolved_path(named);
    return resolved.empty() ? named : resolved;
}

// Note the holder's identity, length and permissions as opened.
bool note_identity(SaveMedium& m) {
    struct stat st {};
    if (store_calls.fstat(m.fd, &st) != 0) return false;
    m.device = static_cast<uint64_t>(st.st_dev);
    m.inode = static_cast<uint64_t>(st.st_ino);
    m.holder_size = static_cast<uint64_t>(st.st_size);
    m.permissions = static_cast<unsigned>(st.st_mode) & PERMISSION_BITS;
    m.real_path = real_path_of(m.fd, m.holder_path, m.device, m.inode);
    return true;
}

// A new session on the medium: a journal left by a store cut short is dealt with first. The
// line of a store undone (or, read-only, of a journal found) is kept in m.notice for app/ to
// show before the first screen.
bool take_over(SaveMedium& m, std::string* error) {
    start_store_session(m);
    std::string line;
    switch (recover_journal(m, &line)) {
    case Recovery::none:
    case Recovery::removed:
        return true;
    case Recovery::rolled_back:
    case Recovery::left:
        m.notice = line;
        return true;
    case Recovery::foreign:
    case Recovery::failed:
        break;
    }
    return fail(error, line);
}

std::string too_large(const std::string& name, uint64_t size) {
    return "\n" + name + " is " + std::to_string(size) +
           " bytes long, more than a save file can be (" + std::to_string(SAVE_SIZE_LIMIT) +
           " bytes at most); nothing was written to it\n";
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
        return pread_all(m.fd, out + done, static_cast<size_t>(p.length),
                         static_cast<off_t>(p.offset));
    });
}

bool medium_write(SaveMedium& m, uint64_t at, const uint8_t* bytes, size_t length) {
    ++m.writes;
    return each_piece(m, at, length, [&](const ByteRun& p, size_t done) {
        return pwrite_all(m.fd, bytes + done, static_cast<size_t>(p.length),
                          static_cast<off_t>(p.offset));
    });
}

bool holder_write(SaveMedium& m, uint64_t offset, const uint8_t* bytes, size_t length) {
    ++m.writes;
    return pwrite_all(m.fd, bytes, length, static_cast<off_t>(offset));
}

bool medium_sum(const SaveMedium& m, uint64_t* sum) {
    static_assert(CHUNK_SIZE % 8 == 0, "the hash takes whole words but for the last chunk");
    WordHash h;
    bool read = each_chunk(m, [&](const uint8_t* bytes, size_t n, uint64_t) {
        h.add(bytes, n);
        return true;
    });
    *sum = h.value();
    return read;
}

bool lock_holder(int fd) {
    if (store_calls.flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    return errno != EWOULDBLOCK;
}

HolderRangeLock::HolderRangeLock(int fd, bool exclusive) : fd_(fd), held_(false) {
    struct flock l {};
    l.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    l.l_whence = SEEK_SET; // l_start 0, l_len 0: the whole file
    int r = -1;
    do
        r = store_calls.fcntl_lock(fd_, F_OFD_SETLKW, &l);
    while (r != 0 && errno == EINTR);
    held_ = r == 0;
}

HolderRangeLock::~HolderRangeLock() {
    if (!held_) return;
    struct flock l {};
    l.l_type = F_UNLCK;
    l.l_whence = SEEK_SET;
    store_calls.fcntl_lock(fd_, F_OFD_SETLK, &l);
}

FILE* open_plain_holder(const std::string& path, OpenMode mode) {
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    const bool edit = mode == OpenMode::edit;
    int fd = open_file(path.c_str(), (edit ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    int why = EINVAL; // not a plain file
    if (store_calls.fstat(fd, &st) != 0) {
        why = errno;
    } else if (S_ISREG(st.st_mode)) {
        FILE* f = clear_nonblock(fd) ? fdopen(fd, edit ? "rb+" : "rb") : nullptr;
        if (f != nullptr) return f;
        why = errno;
    }
    store_calls.close(fd);
    errno = why;
    return nullptr;
}

bool use_plain_save(std::string* error, OpenMode mode) {
    forget_medium();
    const std::string nothing = "; nothing was written to it\n";
    int fd = fileno(save);
    medium.fd = fd;
    medium.mode = mode;
    medium.holder_path = std::string(file_folder()) + "/" + save_file;
    if (fd < 0 || !note_identity(medium)) {
        forget_medium();
        return fail(error, std::string("\n") + save_file + ": its size cannot be read" + nothing);
    }
    if (medium.holder_size > SAVE_SIZE_LIMIT) {
        uint64_t size = medium.holder_size;
        forget_medium();
        return fail(error, too_large(save_file, size));
    }
    setvbuf(save, nullptr, _IONBF, 0);
    medium.backup_path = medium.holder_path + BACKUP_SUFFIX;
    medium.size = medium.holder_size;
    medium.runs = {{0, medium.size}};
    return take_over(medium, error);
}

bool open_save_in_image(const std::string& holder, const ByteRuns& runs, uint64_t size,
                        std::string* error, OpenMode mode) {
    const bool edit = mode == OpenMode::edit;
    int fd = open_file(holder.c_str(), (edit ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(error, "\n" + holder + " cannot be opened" + (edit ? " for writing" : "") +
                               "; nothing was written to it\n");
    return take_image_save(fd, holder, runs, size, error, mode);
}

bool take_image_save(int fd, const std::string& holder, const ByteRuns& runs, uint64_t size,
                     std::string* error, OpenMode mode) {
    forget_medium();
    const std::string nothing = "; nothing was written to it\n";
    const bool edit = mode == OpenMode::edit;
    medium.fd = fd;
    medium.mode = mode;
    medium.in_image = true;
    medium.holder_path = holder;
    struct stat st {};
    std::string refusal;
    if (store_calls.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !note_identity(medium))
        refusal = "\n" + holder + " is not a plain file" + nothing;
    else if (edit && !lock_holder(fd))
        refusal = "\n" + holder + " is in use by another editor" + nothing;
    else if (!runs_fit(runs, size, medium.holder_size))
        refusal = "\n" + holder + ": " + save_file + " lies outside the image" + nothing;
    else if (size > SAVE_SIZE_LIMIT)
        refusal = too_large(holder + ": " + save_file, size);
    else if (!clear_nonblock(fd))
        refusal = "\n" + holder + " cannot be read" + nothing;
    if (!refusal.empty()) {
        store_calls.close(fd);
        forget_medium();
        return fail(error, refusal);
    }
    medium.backup_path = image_backup_path(holder);
    medium.runs = runs;
    medium.size = size;
    if (!take_over(medium, error)) {
        store_calls.close(fd);
        forget_medium();
        return false;
    }
    save = open_run_stream();
    if (save == nullptr) {
        store_calls.close(fd);
        forget_medium();
        return fail(error, "\n" + holder + " cannot be read" + nothing);
    }
    return true;
}

SaveMedium& save_medium() {
    return medium;
}

void forget_medium() {
    medium = SaveMedium{};
}

bool medium_unchanged(const SaveMedium& m) {
    if (m.fd < 0) return false;
    struct stat now {};
    struct stat named {};
    if (store_calls.fstat(m.fd, &now) != 0 || !stat_named(m, &named)) return false;
    auto is_holder = [&](const struct stat& st) {
        return static_cast<uint64_t>(st.st_dev) == m.device &&
               static_cast<uint64_t>(st.st_ino) == m.inode;
    };
    return is_holder(now) && static_cast<uint64_t>(now.st_size) == m.holder_size &&
           is_holder(named);
}
