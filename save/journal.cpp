#include "save/journal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "save/slots.h"
#include "save/store_io.h"

bool store_backup = true;

namespace {

constexpr char MAGIC[] = {'Z', 'V', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr size_t MAGIC_SIZE = sizeof MAGIC;
constexpr size_t U32 = 4, U64 = 8;
constexpr size_t CHECKSUM_SIZE = U32;
constexpr uint32_t CRC_POLY = 0xEDB88320; // CRC-32, as zip and PNG use it
constexpr uint32_t CRC_ALL = 0xFFFFFFFF;
constexpr int BYTE_BITS = 8;
constexpr int CRC_TABLE_SIZE = 256;
// No journal this editor writes comes near this; a longer file is not one of its journals.
constexpr off_t JOURNAL_SIZE_LIMIT = 16 << 20;
constexpr mode_t NEW_FILE_MODE = 0666; // less the umask, as any new file
constexpr const char* JOURNAL_SUFFIX = ".journal";
constexpr const char* NEW_SUFFIX = ".new";

uint32_t crc32(const uint8_t* p, size_t n) {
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

// A file's whole content, up to the journal limit: 1 read, 0 no such file, -1 it cannot be
// read (or is longer than any journal).
int read_whole(const std::string& path, std::vector<uint8_t>* out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : -1;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= JOURNAL_SIZE_LIMIT;
    if (ok) {
        out->resize(static_cast<size_t>(st.st_size));
        ok = pread(fd, out->data(), out->size(), 0) == static_cast<ssize_t>(out->size());
    }
    close(fd);
    return ok ? 1 : -1;
}

// Create (or empty) a file, write all of `bytes` and sync it and its folder.
bool write_synced(const std::string& path, const uint8_t* bytes, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes, size) && sync_fd(fd);
    if (close(fd) != 0) ok = false;
    return ok && sync_folder_of(path.c_str());
}

// Remove a file and sync its folder; a file already gone is removed.
bool remove_synced(const std::string& path) {
    if (store_calls.unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    return sync_folder_of(path.c_str());
}

// Every piece lies inside one of the runs.
bool pieces_inside(const std::vector<JournalPiece>& pieces, const ByteRuns& runs) {
    for (const JournalPiece& p : pieces) {
        bool inside = false;
        for (const ByteRun& r : runs)
            inside = inside || (p.offset >= r.offset && p.bytes.size() <= r.length &&
                                p.offset - r.offset <= r.length - p.bytes.size());
        if (!inside) return false;
    }
    return true;
}

bool same_runs(const ByteRuns& a, const ByteRuns& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ByteRun& x, const ByteRun& y) {
                          return x.offset == y.offset && x.length == y.length;
                      });
}

// The journal is of this save: same size, same places in the holder, its pieces inside them.
bool names_save(const Journal& j, const SaveMedium& m) {
    return j.save_size == m.size && same_runs(j.runs, m.runs) && pieces_inside(j.pieces, m.runs);
}

// The holder's bytes that a store of [at, at + length) will overwrite.
bool take_old_bytes(const SaveMedium& m, uint64_t at, size_t length, Journal* j) {
    ByteRuns places;
    if (!holder_pieces(m.runs, at, length, &places)) return false;
    j->save_size = m.size;
    j->runs = m.runs;
    j->pieces.clear();
    for (const ByteRun& p : places) {
        JournalPiece piece{p.offset, std::vector<uint8_t>(static_cast<size_t>(p.length))};
        if (pread(m.fd, piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(p.offset)) !=
            static_cast<ssize_t>(piece.bytes.size()))
            return false;
        j->pieces.push_back(std::move(piece));
    }
    return true;
}

// Write the old bytes back and sync them; then the journal is no longer needed. A journal
// that cannot be removed would only put the same bytes back again.
bool put_back(const SaveMedium& m, const Journal& j) {
    for (const JournalPiece& p : j.pieces)
        if (!pwrite_all(m.fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.offset)))
            return false;
    if (!sync_fd(m.fd)) return false;
    remove_synced(journal_path(m));
    return true;
}

// The save's bytes as they are, kept beside the holder: written under another name, synced,
// then renamed over any older backup, so a backup is always whole.
bool write_backup(const SaveMedium& m) {
    std::vector<uint8_t> all(static_cast<size_t>(m.size));
    if (!medium_read(m, 0, all.data(), all.size())) return false;
    std::string fresh = m.backup_path + NEW_SUFFIX;
    if (write_synced(fresh, all.data(), all.size()) &&
        store_calls.rename(fresh.c_str(), m.backup_path.c_str()) == 0 &&
        sync_folder_of(m.backup_path.c_str()))
        return true;
    unlink(fresh.c_str());
    return false;
}

std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The session's state: whether its backup is taken, and a journal whose old bytes could not
// be put back (the file torn until they are).
bool backed_up = false;
Journal unsettled;
bool has_unsettled = false;

} // namespace

std::string journal_path(const SaveMedium& m) {
    return m.holder_path + JOURNAL_SUFFIX;
}

std::vector<uint8_t> encode_journal(const Journal& j) {
    std::vector<uint8_t> out(MAGIC, MAGIC + MAGIC_SIZE);
    put_le(out, j.save_size, U64);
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
    }
    put_le(out, crc32(out.data(), out.size()), CHECKSUM_SIZE);
    return out;
}

bool decode_journal(const uint8_t* bytes, size_t size, Journal* out) {
    if (size < MAGIC_SIZE + CHECKSUM_SIZE || std::memcmp(bytes, MAGIC, MAGIC_SIZE) != 0)
        return false;
    size_t body = size - CHECKSUM_SIZE;
    Reader sum{bytes + body, CHECKSUM_SIZE};
    if (sum.take(CHECKSUM_SIZE) != crc32(bytes, body)) return false;
    Reader in{bytes + MAGIC_SIZE, body - MAGIC_SIZE};
    Journal j;
    j.save_size = in.take(U64);
    for (uint64_t n = in.take(U32); n > 0 && !in.short_of_bytes; --n) {
        uint64_t offset = in.take(U64);
        j.runs.push_back({offset, in.take(U64)});
    }
    for (uint64_t n = in.take(U32); n > 0 && !in.short_of_bytes; --n) {
        JournalPiece p;
        p.offset = in.take(U64);
        uint64_t length = in.take(U32);
        if (length > in.left) return false;
        p.bytes.assign(in.p, in.p + length);
        in.p += length;
        in.left -= static_cast<size_t>(length);
        j.pieces.push_back(std::move(p));
    }
    if (in.short_of_bytes || in.left != 0) return false;
    *out = std::move(j);
    return true;
}

Recovery recover_journal(const SaveMedium& m, std::string* line) {
    const std::string path = journal_path(m);
    const std::string journal = base_name(path);
    const std::string kept = "; " + journal + " is kept for the next start\n";
    const std::string untouched = "; nothing was written to " + std::string(save_file);
    unlink((m.backup_path + NEW_SUFFIX).c_str()); // a backup cut short is no backup
    std::vector<uint8_t> bytes;
    int found = read_whole(path, &bytes);
    if (found == 0) return Recovery::none;
    Journal j;
    if (found < 0) {
        *line = "\n" + journal + " cannot be read" + untouched + kept;
        return Recovery::failed;
    }
    if (!decode_journal(bytes.data(), bytes.size(), &j)) {
        if (remove_synced(path)) return Recovery::removed;
        *line = "\n" + journal + " cannot be removed" + untouched + kept;
        return Recovery::failed;
    }
    if (!names_save(j, m)) {
        *line = "\n" + journal + " is the journal of another save; it was left alone" + untouched +
                "\n";
        return Recovery::foreign;
    }
    if (!put_back(m, j)) {
        *line = "\n" + std::string(save_file) +
                ": the last store was interrupted, and the save cannot be put back as it was" +
                untouched + kept;
        return Recovery::failed;
    }
    *line = "\n" + std::string(save_file) +
            ": the last store was interrupted; the save is as it was before it\n";
    return Recovery::rolled_back;
}

bool settle_store(const SaveMedium& m) {
    if (!has_unsettled) return true;
    if (!put_back(m, unsettled)) return false;
    has_unsettled = false;
    unsettled = Journal{};
    return true;
}

void start_store_session() {
    backed_up = false;
    unsettled = Journal{};
    has_unsettled = false;
}

bool journaled_store(const SaveMedium& m, uint64_t at, const uint8_t* bytes, size_t length,
                     StoreFailure* why) {
    *why = StoreFailure::not_stored;
    if (!settle_store(m)) {
        *why = StoreFailure::rollback_failed;
        return false;
    }
    if (store_backup && !backed_up) {
        if (!write_backup(m)) {
            *why = StoreFailure::backup;
            return false;
        }
        backed_up = true;
    }
    Journal j;
    if (!take_old_bytes(m, at, length, &j)) return false;
    std::vector<uint8_t> journal = encode_journal(j);
    const std::string path = journal_path(m);
    if (!write_synced(path, journal.data(), journal.size())) {
        unlink(path.c_str()); // never synced whole, so never a journal to roll back from
        return false;
    }
    // A holder replaced or resized while the store ran did not get the store under its name.
    if (medium_write(m, at, bytes, length) && sync_fd(m.fd) && medium_unchanged() &&
        remove_synced(path)) {
        *why = StoreFailure::none;
        return true;
    }
    if (put_back(m, j)) return false;
    unsettled = std::move(j);
    has_unsettled = true;
    *why = StoreFailure::rollback_failed;
    return false;
}
