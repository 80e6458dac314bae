#include "save/journal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "save/slots.h"
#include "save/store_io.h"

bool store_backup = true;

namespace {

constexpr char MAGIC[] = {'Z', 'V', 'J', 'O', 'U', 'R', 'N', '2'};
constexpr size_t MAGIC_SIZE = sizeof MAGIC;
constexpr size_t U32 = 4, U64 = 8;
constexpr size_t CHECKSUM_SIZE = U32;
constexpr uint32_t CRC_POLY = 0xEDB88320;
constexpr uint32_t CRC_ALL = 0xFFFFFFFF;
constexpr int BYTE_BITS = 8;
constexpr int CRC_TABLE_SIZE = 256;
// A journal holds one slot's tables, their places and checksums; a longer file is not one.
constexpr off_t JOURNAL_SIZE_LIMIT = 4 * SLOT_TABLES_SIZE + (1 << 16);
constexpr mode_t PERMISSIONS = 0777;
constexpr const char* JOURNAL_SUFFIX = ".journal";
constexpr const char* NEW_SUFFIX = ".new";
constexpr int CREATE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr int READ_FLAGS = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

void put_le(std::vector<uint8_t>& out, uint64_t v, size_t width) {
    for (size_t i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(v >> (BYTE_BITS * i)));
}

// Reads little-endian fields off the front of a byte range; once it runs short, stays short.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool short_of_bytes = false;
    uint64_t take(size_t width) {
        if (left < width) {
            short_of_bytes = true;
            left = 0;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v |= static_cast<uint64_t>(p[i]) << (BYTE_BITS * i);
        p += width;
        left -= width;
        return v;
    }
};

// How reading the journal's file went.
enum class Found : uint8_t { none, whole_file, unreadable, not_plain };

// A file's whole content, up to the journal limit, read only as a plain file.
Found read_whole(const std::string& path, std::vector<uint8_t>* out) {
    int fd = open_file(path.c_str(), READ_FLAGS);
    if (fd < 0)
        return errno == ENOENT  ? Found::none
               : errno == ELOOP ? Found::not_plain
                                : Found::unreadable;
    struct stat st {};
    Found found = Found::unreadable;
    if (store_calls.fstat(fd, &st) != 0)
        found = Found::unreadable;
    else if (!S_ISREG(st.st_mode))
        found = Found::not_plain;
    else if (st.st_size <= JOURNAL_SIZE_LIMIT) {
        out->resize(static_cast<size_t>(st.st_size));
        found = pread_all(fd, out->data(), out->size(), 0) ? Found::whole_file : Found::unreadable;
    }
    store_calls.close(fd);
    return found;
}

// Make `path` a new plain file of its own with the holder's permission bits, whatever the
// umask, after removing whatever had the name (a link is removed, not followed); -1 when not.
int create_new(const SaveMedium& m, const std::string& path) {
    if (store_calls.unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    const mode_t mode = static_cast<mode_t>(m.permissions) & PERMISSIONS;
    int fd = open_file(path.c_str(), CREATE_FLAGS, mode);
    if (fd < 0) return -1;
    if (store_calls.fchmod(fd, mode) != 0) {
        store_calls.close(fd);
        store_calls.unlink(path.c_str());
        return -1;
    }
    return fd;
}

// Sync and close a file made by create_new, then sync its folder.
bool finish_new(int fd, const std::string& path, bool ok) {
    ok = ok && sync_fd(fd);
    if (store_calls.close(fd) != 0) ok = false;
    return ok && sync_folder_of(path.c_str());
}

// Remove a file and sync its folder; a file already gone is removed.
bool remove_synced(const std::string& path) {
    if (store_calls.unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    return sync_folder_of(path.c_str());
}

// The save's range [at, at + length) lies inside one slot's tables.
bool inside_one_slot(uint64_t at, uint64_t length) {
    for (int8_t s = 0; s < SLOT_COUNT; ++s) {
        const uint64_t start = static_cast<uint64_t>(slot_tables_offset(s));
        if (at >= start && length <= SLOT_TABLES_SIZE && at - start <= SLOT_TABLES_SIZE - length)
            return true;
    }
    return false;
}

bool same_runs(const ByteRuns& a, const ByteRuns& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ByteRun& x, const ByteRun& y) {
                          return x.offset == y.offset && x.length == y.length;
                      });
}

// The pieces are exactly the places of the store's range in the holder, old and new bytes
// alike long.
bool pieces_are_the_store(const Journal& j) {
    ByteRuns places;
    if (!holder_pieces(j.runs, j.store_at, j.store_length, &places) ||
        places.size() != j.pieces.size())
        return false;
    for (size_t i = 0; i < places.size(); ++i) {
        const JournalPiece& p = j.pieces[i];
        if (p.offset != places[i].offset || p.bytes.size() != places[i].length ||
            p.new_bytes.size() != p.bytes.size())
            return false;
    }
    return true;
}

// The journal is of this save: the same holder, size and runs, one slot's store.
bool names_save(const Journal& j, const SaveMedium& m) {
    return j.holder_device == m.device && j.holder_inode == m.inode && j.save_size == m.size &&
           same_runs(j.runs, m.runs) && inside_one_slot(j.store_at, j.store_length) &&
           pieces_are_the_store(j);
}

// The journal of a store of `bytes` at [at, at + length): the holder's bytes it overwrites,
// and what it writes there.
bool make_journal(const SaveMedium& m, uint64_t at, const uint8_t* bytes, size_t length,
                  Journal* j) {
    ByteRuns places;
    if (!holder_pieces(m.runs, at, length, &places)) return false;
    *j = Journal{m.device, m.inode, m.size, m.runs, at, length, {}};
    size_t done = 0;
    for (const ByteRun& p : places) {
        const size_t n = static_cast<size_t>(p.length);
        JournalPiece piece{p.offset, std::vector<uint8_t>(n), {bytes + done, bytes + done + n}};
        if (!pread_all(m.fd, piece.bytes.data(), n, static_cast<off_t>(p.offset))) return false;
        done += n;
        j->pieces.push_back(std::move(piece));
    }
    return true;
}

// Every byte of every piece holds its old value or its new one, as the holder is now.
bool old_or_new(const SaveMedium& m, const Journal& j) {
    std::vector<uint8_t> now;
    for (const JournalPiece& p : j.pieces) {
        now.resize(p.bytes.size());
        if (!pread_all(m.fd, now.data(), now.size(), static_cast<off_t>(p.offset))) return false;
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != p.bytes[i] && now[i] != p.new_bytes[i]) return false;
    }
    return true;
}

// Write the old bytes back and sync them; then the journal is no longer needed. A journal
// that cannot be removed would only put the same bytes back again.
bool put_back(SaveMedium& m, const Journal& j) {
    for (const JournalPiece& p : j.pieces)
        if (!holder_write(m, p.offset, p.bytes.data(), p.bytes.size())) return false;
    if (!sync_fd(m.fd)) return false;
    remove_synced(journal_path(m));
    return true;
}

// The save's bytes as they are, kept beside the holder: streamed in chunks into a new file,
// synced, then renamed over any older backup, so a backup is always whole.
bool write_backup(const SaveMedium& m) {
    const std::string fresh = m.backup_path + NEW_SUFFIX;
    int fd = create_new(m, fresh);
    if (fd < 0) return false;
    bool copied = each_chunk(
        m, [&](const uint8_t* bytes, size_t n, uint64_t) { return write_all(fd, bytes, n); });
    if (finish_new(fd, fresh, copied) &&
        store_calls.rename(fresh.c_str(), m.backup_path.c_str()) == 0 &&
        sync_folder_of(m.backup_path.c_str()))
        return true;
    store_calls.unlink(fresh.c_str());
    return false;
}

// Write the journal as a new file, synced with its folder.
bool write_journal(const SaveMedium& m, const Journal& j) {
    const std::string path = journal_path(m);
    std::vector<uint8_t> bytes = encode_journal(j);
    int fd = create_new(m, path);
    if (fd < 0) return false;
    if (finish_new(fd, path, write_all(fd, bytes.data(), bytes.size()))) return true;
    store_calls.unlink(path.c_str()); // never synced whole, so never a journal to roll back from
    return false;
}

std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The real path of a file, or of its folder with its name after it when it does not exist.
std::string real_or_folder(const std::string& path) {
    if (std::string real = resolved_path(path); !real.empty()) return real;
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (folder.empty()) folder = "/";
    std::string real_folder = resolved_path(folder);
    return real_folder.empty() ? path : real_folder + "/" + base_name(path);
}

// What recovery says, for each way it ends that has a line.
struct RecoveryLines {
    std::string journal, untouched, kept;
    explicit RecoveryLines(const std::string& path)
        : journal(base_name(path)), untouched(std::string("; nothing was written to ") + save_file),
          kept("; " + journal + " is kept for the next start\n") {}
};

// A whole journal of this save, as the mode has it dealt with.
Recovery settle_found(SaveMedium& m, const Journal& j, const RecoveryLines& l, std::string* line) {
    if (m.mode == OpenMode::read_only) {
        *line = "\n" + std::string(save_file) + ": a store was interrupted or is running; " +
                l.journal + " is left for the editor to put back\n";
        return Recovery::left;
    }
    if (!old_or_new(m, j)) {
        *line = "\n" + l.journal + ": the save was written since the store it was made for" +
                l.untouched + l.kept;
        return Recovery::failed;
    }
    if (!put_back(m, j)) {
        *line = "\n" + std::string(save_file) +
                ": the last store was interrupted, and the save cannot be put back as it was" +
                l.untouched + l.kept;
        return Recovery::failed;
    }
    *line = "\n" + std::string(save_file) +
            ": the last store was interrupted; the save is as it was before it\n";
    return Recovery::rolled_back;
}

} // namespace

uint32_t crc32_of(const uint8_t* p, size_t n) {
    static uint32_t table[CRC_TABLE_SIZE];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < CRC_TABLE_SIZE; ++i) {
            uint32_t c = i;
            for (int k = 0; k < BYTE_BITS; ++k)
                c = (c & 1) != 0 ? CRC_POLY ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    uint32_t c = CRC_ALL;
    for (size_t i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> BYTE_BITS);
    return c ^ CRC_ALL;
}

std::string journal_path(const SaveMedium& m) {
    return (m.real_path.empty() ? m.holder_path : m.real_path) + JOURNAL_SUFFIX;
}

bool is_store_file(const SaveMedium& m, const std::string& path) {
    const std::string real = real_or_folder(path);
    for (const std::string& own : {journal_path(m), m.backup_path, m.backup_path + NEW_SUFFIX,
                                   m.holder_path + JOURNAL_SUFFIX})
        if (!own.empty() && real == real_or_folder(own)) return true;
    return false;
}

std::vector<uint8_t> encode_journal(const Journal& j) {
    std::vector<uint8_t> out(MAGIC, MAGIC + MAGIC_SIZE);
    put_le(out, j.holder_device, U64);
    put_le(out, j.holder_inode, U64);
    put_le(out, j.save_size, U64);
    put_le(out, j.store_at, U64);
    put_le(out, j.store_length, U64);
    put_le(out, j.runs.size(), U32);
    for (const ByteRun& r : j.runs) {
        put_le(out, r.offset, U64);
        put_le(out, r.length, U64);
    }
    put_le(out, j.pieces.size(), U32);
    for (const JournalPiece& p : j.pieces) {
        put_le(out, p.offset, U64);
        put_le(out, p.bytes.size(), U32);
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
        out.insert(out.end(), p.new_bytes.begin(), p.new_bytes.end());
    }
    put_le(out, crc32_of(out.data(), out.size()), CHECKSUM_SIZE);
    return out;
}

bool decode_journal(const uint8_t* bytes, size_t size, Journal* out) {
    if (size < MAGIC_SIZE + CHECKSUM_SIZE || std::memcmp(bytes, MAGIC, MAGIC_SIZE) != 0)
        return false;
    size_t body = size - CHECKSUM_SIZE;
    Reader sum{bytes + body, CHECKSUM_SIZE};
    if (sum.take(CHECKSUM_SIZE) != crc32_of(bytes, body)) return false;
    Reader in{bytes + MAGIC_SIZE, body - MAGIC_SIZE};
    Journal j;
    j.holder_device = in.take(U64);
    j.holder_inode = in.take(U64);
    j.save_size = in.take(U64);
    j.store_at = in.take(U64);
    j.store_length = in.take(U64);
    for (uint64_t n = in.take(U32); n > 0 && !in.short_of_bytes; --n) {
        uint64_t offset = in.take(U64);
        j.runs.push_back({offset, in.take(U64)});
    }
    for (uint64_t n = in.take(U32); n > 0 && !in.short_of_bytes; --n) {
        JournalPiece p;
        p.offset = in.take(U64);
        uint64_t length = in.take(U32);
        if (length > in.left / 2) return false; // the old bytes, then as many new ones
        p.bytes.assign(in.p, in.p + length);
        p.new_bytes.assign(in.p + length, in.p + 2 * length);
        in.p += 2 * length;
        in.left -= static_cast<size_t>(2 * length);
        j.pieces.push_back(std::move(p));
    }
    if (in.short_of_bytes || in.left != 0) return false;
    *out = std::move(j);
    return true;
}

Recovery recover_journal(SaveMedium& m, std::string* line) {
    const std::string path = journal_path(m);
    const RecoveryLines l(path);
    const bool edit = m.mode == OpenMode::edit;
    if (edit) store_calls.unlink((m.backup_path + NEW_SUFFIX).c_str()); // a cut backup is none
    std::vector<uint8_t> bytes;
    Journal j;
    switch (read_whole(path, &bytes)) {
    case Found::none:
        return Recovery::none;
    case Found::not_plain:
        *line = "\n" + l.journal + " is not a plain file; it was left alone" + l.untouched + "\n";
        return edit ? Recovery::failed : Recovery::left;
    case Found::unreadable:
        *line = "\n" + l.journal + " cannot be read" + l.untouched + l.kept;
        return edit ? Recovery::failed : Recovery::left;
    case Found::whole_file:
        break;
    }
    if (!decode_journal(bytes.data(), bytes.size(), &j)) {
        if (!edit) return Recovery::none; // a store's journal being written, or a cut one
        if (remove_synced(path)) return Recovery::removed;
        *line = "\n" + l.journal + " cannot be removed" + l.untouched + l.kept;
        return Recovery::failed;
    }
    if (!names_save(j, m)) {
        *line = "\n" + l.journal + " is the journal of another save; it was left alone" +
                l.untouched + "\n";
        return edit ? Recovery::foreign : Recovery::left;
    }
    return settle_found(m, j, l, line);
}

bool settle_store(SaveMedium& m) {
    StoreSession& s = m.session;
    if (!s.has_unsettled) return true;
    if (!put_back(m, s.unsettled)) return false;
    s.has_unsettled = false;
    s.unsettled = Journal{};
    return true;
}

void start_store_session(SaveMedium& m) {
    m.session = StoreSession{};
}

namespace {

// The store written in place, synced, the holder found to be the one written (a holder
// replaced or resized while the store ran did not get it under its name), and the journal
// removed: the step that failed, with errno as its call left it, or nullptr.
const char* store_in_place(SaveMedium& m, uint64_t at, const uint8_t* bytes, size_t length) {
    if (!medium_write(m, at, bytes, length)) return "write";
    if (!sync_fd(m.fd)) return "sync";
    if (!medium_unchanged(m)) {
        errno = 0;
        return "the save replaced while it was stored";
    }
    if (!remove_synced(journal_path(m))) return "journal's removal";
    return nullptr;
}

bool failed(SaveMedium& m, StoreFailure* why, StoreFailure kind, const char* step) {
    m.store_status = SaveStatus::failed("", step, errno);
    *why = kind;
    return false;
}

} // namespace

bool journaled_store(SaveMedium& m, uint64_t at, const uint8_t* bytes, size_t length,
                     StoreFailure* why) {
    m.store_status = SaveStatus::fine();
    errno = 0;
    if (m.mode != OpenMode::edit) return failed(m, why, StoreFailure::not_stored, "read-only");
    if (!inside_one_slot(at, length))
        return failed(m, why, StoreFailure::not_stored, "bytes outside one slot's tables");
    if (!settle_store(m)) return failed(m, why, StoreFailure::rollback_failed, "put-back");
    HolderRangeLock storing(m.fd, true); // readers wait until the store is whole or undone
    if (store_backup && !m.session.backed_up) {
        if (!write_backup(m)) return failed(m, why, StoreFailure::backup, "backup");
        m.session.backed_up = true;
    }
    Journal j;
    if (!make_journal(m, at, bytes, length, &j) || !write_journal(m, j))
        return failed(m, why, StoreFailure::not_stored, "journal");
    const char* step = store_in_place(m, at, bytes, length);
    if (step == nullptr) {
        *why = StoreFailure::none;
        return true;
    }
    failed(m, why, StoreFailure::not_stored, step);
    if (put_back(m, j)) return false;
    m.session.unsettled = std::move(j);
    m.session.has_unsettled = true;
    *why = StoreFailure::rollback_failed;
    return false;
}
