// Fuzz the store into the images the reader accepts. Each input is a whole image, whose last
// five bytes also choose the piece of the save stored (its place and length) and whether and
// where the store fails, so that fuzz_image's seeds serve here unchanged. The image is written
// to a file, its save opened and the piece stored: journaled into one slot's tables of a whole
// save, in place through the save's runs for the short saves of small images; a third of the
// inputs fail one write of the store. Checked with a FAT reader of this harness's own (disk
// bytes through the image's sector map, the rest read here): the save's clusters belong to no
// other file or folder, no byte outside the piece stored changed, and the save reads back as
// stored, or as it was when the store failed.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "disk/le.h"
#include "disk/search.h"
#include "disk/source.h"
#include "save/journal.h"
#include "save/medium.h"
#include "save/slots.h"
#include "save/store_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t CONTROL = 5;      // the image's last bytes that steer the store
constexpr size_t MAX_PIECE = 4096; // of the save stored at once
constexpr uint32_t MAX_DEPTH = 16; // of folders the harness walks
constexpr size_t ENTRY = 32;
constexpr uint8_t ATTR_FOLDER = 0x10, ATTR_LABEL = 0x08, ATTR_LONG = 0x0F;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The harness's FAT reader: the BPB parsed here, the FAT and folders read here, disk bytes
// through the image's sector map.
struct HarnessFat {
    const Bytes* image;
    const disk::FileProof* p;
    uint32_t bps = 0, spc = 0, reserved = 0, fats = 0, root_entries = 0, spf = 0, clusters = 0;
    uint64_t total = 0;
    bool fat16 = false;

    bool read(uint64_t at, size_t n, uint8_t* out) const {
        return p->view.read(disk::memory_source(image->data(), image->size()), p->volume_at + at, n,
                            out);
    }
    bool open() {
        uint8_t b[0x24];
        if (!read(0, sizeof b, b)) return false;
        bps = disk::le16(b + 0x0B);
        spc = b[0x0D];
        reserved = disk::le16(b + 0x0E);
        fats = b[0x10];
        root_entries = disk::le16(b + 0x11);
        total = disk::le16(b + 0x13) != 0 ? disk::le16(b + 0x13) : disk::le32(b + 0x20);
        spf = disk::le16(b + 0x16);
        if (bps == 0 || spc == 0 || fats == 0 || spf == 0) return false; // no BPB: not checked
        const uint64_t data =
            reserved + uint64_t{fats} * spf + (root_entries * ENTRY + bps - 1) / bps;
        if (total <= data) return false;
        clusters = static_cast<uint32_t>((total - data) / spc);
        fat16 = clusters >= 4085;
        return true;
    }
    uint64_t cluster_bytes() const { return uint64_t{bps} * spc; }
    uint64_t data_at() const {
        return (reserved + uint64_t{fats} * spf + (root_entries * ENTRY + bps - 1) / bps) * bps;
    }
    uint64_t cluster_at(uint32_t c) const { return data_at() + (c - 2) * cluster_bytes(); }
    bool next(uint32_t c, uint32_t* out) const {
        uint8_t w[2];
        const uint64_t at = uint64_t{reserved} * bps + (fat16 ? c * 2 : c + c / 2);
        if (!read(at, 2, w)) return false;
        const uint32_t v = disk::le16(w);
        *out = fat16 ? v : (c & 1) != 0 ? v >> 4 : v & 0xFFF;
        return true;
    }
    bool valid(uint32_t c) const { return c >= 2 && c <= clusters + 1; }
    // The chain from `first`, `need` clusters long (0: to its end), stopping at any damage.
    std::vector<uint32_t> chain(uint32_t first, uint64_t need) const {
        std::vector<uint32_t> out;
        std::set<uint32_t> seen;
        for (uint32_t c = first; valid(c) && seen.insert(c).second;) {
            out.push_back(c);
            if (out.size() == need) break;
            if (!next(c, &c)) break;
        }
        return out;
    }
    // Every cluster of every chain of the tree but the entry at `skip`.
    void others(uint64_t folder_at, uint64_t bytes, uint64_t skip, uint32_t depth,
                std::set<uint32_t>* out, std::set<uint32_t>* walked) const {
        Bytes dir(static_cast<size_t>(bytes));
        if (!read(folder_at, dir.size(), dir.data())) return;
        for (size_t at = 0; at + ENTRY <= dir.size(); at += ENTRY) {
            const uint8_t* e = &dir[at];
            if (e[0] == 0) return;
            const uint8_t attr = e[0x0B];
            if (e[0] == 0xE5 || e[0] == '.' || (attr & 0x3F) == ATTR_LONG ||
                (attr & ATTR_LABEL) != 0 || p->volume_at + folder_at + at == p->volume_at + skip)
                continue;
            const uint32_t first = disk::le16(e + 0x1A);
            const std::vector<uint32_t> c = chain(first, 0);
            out->insert(c.begin(), c.end());
            if ((attr & ATTR_FOLDER) == 0 || depth == MAX_DEPTH || !walked->insert(first).second)
                continue;
            for (uint32_t k : c)
                others(cluster_at(k), cluster_bytes(), skip, depth + 1, out, walked);
        }
    }
};

int failing_call = 0; // the write of the store that fails, counted from 1; 0 for none
int writes_seen = 0;

ssize_t fuzz_pwrite(int fd, const void* bytes, size_t size, off_t at) {
    if (++writes_seen == failing_call) {
        errno = EIO;
        return -1;
    }
    return pwrite(fd, bytes, size, at);
}
ssize_t fuzz_write(int fd, const void* bytes, size_t size) {
    if (++writes_seen == failing_call) {
        errno = EIO;
        return -1;
    }
    return write(fd, bytes, size);
}
int no_sync(int) {
    return 0; // durability is not what is fuzzed here
}

std::string image_path() {
    static std::string path;
    if (path.empty()) {
        char tmpl[] = "/tmp/fuzz-image-store-XXXXXX";
        check(mkdtemp(tmpl) != nullptr, "no scratch folder");
        path = std::string(tmpl) + "/game.img";
    }
    return path;
}

bool write_image(const std::string& path, const uint8_t* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = pwrite_all(fd, data, size, 0);
    close(fd);
    return ok;
}

Bytes read_image(const std::string& path, size_t size) {
    Bytes out(size);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0 && pread(fd, out.data(), size, 0) == static_cast<ssize_t>(size),
          "the image cannot be read back");
    close(fd);
    return out;
}

const disk::FolderFound* storable(const disk::SearchResult& r) {
    if (!r.write_protected.empty()) return nullptr;
    for (const disk::FolderFound& f : r.folders)
        if (f.present() == 2 && f.error.empty() && f.files[0].size > 0) return &f;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size <= CONTROL) return 0;
    const uint8_t control = data[size - 1];
    const uint32_t place = disk::le16(data + size - 3), length = disk::le16(data + size - 5);
    const uint8_t* image = data;
    const size_t image_size = size;
    disk::SearchResult r;
    std::string error;
    const disk::Source source = disk::memory_source(image, image_size);
    if (!disk::search_image(source, {"SAVEDATA.ZV", "FONT.ZV"}, nullptr, &r, &error)) return 0;
    const disk::FolderFound* f = storable(r);
    if (f == nullptr) return 0;
    const disk::FileFound& found = f->files[0];
    const Bytes before(image, image + image_size);
    const std::string path = image_path();
    check(write_image(path, image, image_size), "the image cannot be written");
    if (!open_save_in_image(path, found.runs, found.size, &error)) return 0;
    // The piece: at most a few KiB, inside one slot's tables of a whole save (a store writes
    // no other bytes); anywhere in a save too short for the slots (the small images the
    // fuzzer grows), written in place through the save's runs without the journal.
    const bool whole_save = found.size >= static_cast<uint64_t>(SAVE_FILE_SIZE);
    const uint64_t inside = place % (whole_save ? SLOT_TABLES_SIZE : found.size);
    const uint64_t at = whole_save ? static_cast<uint64_t>(slot_tables_offset(
                                         static_cast<int8_t>(control / 3 % SLOT_COUNT))) +
                                         inside
                                   : inside;
    const uint64_t room = whole_save ? SLOT_TABLES_SIZE - inside : found.size - inside;
    const size_t n = static_cast<size_t>(
        std::min<uint64_t>({room, MAX_PIECE, uint64_t{length % MAX_PIECE} + 1}));
    Bytes piece(n);
    for (size_t k = 0; k < n; ++k)
        piece[k] = static_cast<uint8_t>(image[(at + k) % image_size] ^ 0x5A ^ k);
    failing_call = control % 3 == 0 ? control / 30 % 6 + 1 : 0;
    writes_seen = 0;
    store_backup = false;
    StoreCalls calls = REAL_STORE_CALLS;
    calls.pwrite = fuzz_pwrite;
    calls.write = fuzz_write;
    calls.fsync = no_sync;
    store_calls = calls;
    StoreFailure why = StoreFailure::none;
    bool stored = false;
    if (whole_save) {
        stored = journaled_store(save_medium(), at, piece.data(), piece.size(), &why);
    } else {
        stored = medium_write(save_medium(), at, piece.data(), piece.size());
        why = stored ? StoreFailure::none : StoreFailure::rollback_failed; // torn: old or new
    }
    const std::string journal = journal_path(save_medium());
    store_calls = REAL_STORE_CALLS;
    close_save();
    unlink(journal.c_str()); // a journal left by a failed put-back is not the next input's
    const Bytes after = read_image(path, image_size);

    // The save as it must read now, and the image bytes the piece may have changed.
    Bytes old_save, want;
    for (const ByteRun& run : found.runs)
        old_save.insert(old_save.end(), before.begin() + static_cast<long>(run.offset),
                        before.begin() + static_cast<long>(run.offset + run.length));
    want = old_save;
    std::copy(piece.begin(), piece.end(), want.begin() + static_cast<long>(at));
    std::vector<bool> may_change(image_size, false);
    uint64_t done = 0;
    for (const ByteRun& run : found.runs) {
        for (uint64_t k = 0; k < run.length; ++k)
            if (done + k >= at && done + k < at + n) may_change[run.offset + k] = true;
        done += run.length;
    }
    for (size_t k = 0; k < image_size; ++k)
        check(may_change[k] || after[k] == before[k], "a byte outside the piece stored changed");

    HarnessFat fat{&after, &found.proof};
    if (!fat.open()) return 0; // a floppy read by its format's standard layout
    uint8_t entry[ENTRY];
    check(fat.read(found.proof.entry_at - found.proof.volume_at, ENTRY, entry),
          "the save's entry cannot be read");
    const uint32_t first = disk::le16(entry + 0x1A), bytes = disk::le32(entry + 0x1C);
    check(bytes == found.size, "the entry's size is not the save's");
    const uint64_t cb = fat.cluster_bytes();
    const std::vector<uint32_t> mine = fat.chain(first, (bytes + cb - 1) / cb);
    check(mine == found.proof.chain, "the save's chain is not the one proven");
    std::set<uint32_t> theirs, walked;
    fat.others(uint64_t{fat.reserved + fat.fats * fat.spf} * fat.bps,
               uint64_t{fat.root_entries} * ENTRY, found.proof.entry_at - found.proof.volume_at, 0,
               &theirs, &walked);
    for (uint32_t c : mine)
        check(theirs.count(c) == 0, "a cluster of the save belongs to another file or folder");
    // Its bytes through the harness's own chain: stored, or as they were.
    Bytes now;
    for (uint32_t c : mine) {
        Bytes cluster(static_cast<size_t>(cb));
        check(fat.read(fat.cluster_at(c), cluster.size(), cluster.data()),
              "a cluster of the save cannot be read");
        now.insert(now.end(), cluster.begin(), cluster.end());
    }
    now.resize(bytes);
    if (stored) check(now == want, "the save does not read back as stored");
    if (why == StoreFailure::not_stored || why == StoreFailure::backup)
        check(now == old_save, "a store that failed changed the save");
    if (why == StoreFailure::rollback_failed)
        for (size_t k = 0; k < now.size(); ++k)
            check(now[k] == old_save[k] || now[k] == want[k], "a torn save holds other bytes");
    return 0;
}
