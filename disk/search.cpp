#include "disk/search.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "disk/container.h"
#include "disk/fat.h"
#include "disk/ownership.h"
#include "disk/partition.h"

namespace disk {

namespace {

constexpr size_t MAX_DEPTH = 64;                          // deeper than DOS's own path limit allows
constexpr size_t FIRST_CLUSTERS = size_t{UINT16_MAX} + 1; // what an entry's first cluster can be

// An 11-byte name's first eight bytes as one word; most names differ there already.
uint64_t name_head(const uint8_t* name) {
    uint64_t head = 0;
    std::memcpy(&head, name, sizeof head);
    return head;
}

// One of 64 marks for a name's first eight bytes, so that a folder's entries are mostly told
// from the names sought with one test each.
constexpr uint64_t MARK_MULTIPLIER = 0x9E3779B97F4A7C15; // spreads the bytes over the top bits
constexpr unsigned MARK_SHIFT = 64 - 6;                  // the top six: one of 64 marks
uint64_t name_mark(uint64_t head) {
    return uint64_t{1} << ((head * MARK_MULTIPLIER) >> MARK_SHIFT);
}

// The two 11-byte names are the same: compared as their first eight bytes and their last four.
bool same_name(const uint8_t* a, const uint8_t* b) {
    constexpr size_t TAIL = 4;
    uint32_t tail_a = 0, tail_b = 0;
    std::memcpy(&tail_a, a + DOS_NAME - TAIL, TAIL);
    std::memcpy(&tail_b, b + DOS_NAME - TAIL, TAIL);
    return name_head(a) == name_head(b) && tail_a == tail_b;
}

// A file found, to be proved once the owner map is whole.
struct Found {
    size_t folder; // in the result's folders
    size_t name;   // of the names searched
    Entry entry;
};

struct Walk final : FolderVisitor {
    Walk(const FatVolume& f, const std::string& v,
         const std::vector<std::array<uint8_t, DOS_NAME>>& names, SearchResult* o)
        : fat(f), volume(v), wanted(names), out(o), visited(FIRST_CLUSTERS) {
        for (const auto& name : names) {
            heads.push_back(name_head(name.data()));
            marks |= name_mark(heads.back());
        }
    }
    void look_in(const std::string& path, const std::vector<Entry>& entries) override;
    bool enters(const Entry& dir, size_t depth) override;
    void unreadable(const std::string& path, const std::string& why) override;
    void note(const std::string& path, const std::vector<Entry>& entries, bool asked_for);
    void prove_found();

    const FatVolume& fat;
    const std::string& volume;
    const std::vector<std::array<uint8_t, DOS_NAME>>& wanted;
    std::vector<uint64_t> heads; // of the wanted names, for a first look at each entry
    uint64_t marks = 0;          // theirs, for a first look before that
    SearchResult* out;
    // By first cluster, the folders walked: a folder entered twice (a damaged tree that loops)
    // is walked once.
    std::vector<bool> visited;
    std::vector<Found> found;
    std::vector<std::pair<const Entry*, size_t>> matched; // of the folder noted: entry, name
    OwnerMap owners;
    std::string owners_error; // why it cannot be built
};

std::string in_volume(const std::string& volume, const std::string& what) {
    return volume.empty() ? what : volume + ": " + what;
}

std::string child_path(const std::string& parent, const Entry& e) {
    return (parent == "/" ? "" : parent) + "/" + shown_name(e.name);
}

// Notes the wanted files the folder holds, to be proved; a folder that holds none is noted
// only when asked for (a path given).
void Walk::note(const std::string& path, const std::vector<Entry>& entries, bool asked_for) {
    // Each name's first entry, in the folder's order; most folders hold none of them.
    matched.clear();
    const uint64_t* head_of = heads.data();
    const size_t names = heads.size();
    for (const Entry& e : entries) {
        const uint64_t head = name_head(e.name);
        if ((marks & name_mark(head)) == 0) continue;
        for (size_t k = 0; k < names; ++k) {
            if (head != head_of[k] || e.folder() || !same_name(e.name, wanted[k].data())) continue;
            const bool taken = std::any_of(matched.begin(), matched.end(),
                                           [k](const auto& m) { return m.second == k; });
            if (!taken) matched.push_back({&e, k});
        }
    }
    if (matched.empty() && !asked_for) return;
    FolderFound folder{volume, path, std::vector<FileFound>(wanted.size()), ""};
    for (const auto& [e, k] : matched) {
        folder.files[k].present = true;
        folder.files[k].size = e->size;
        found.push_back(Found{out->folders.size(), k, *e});
    }
    out->folders.push_back(std::move(folder));
}

void Walk::look_in(const std::string& path, const std::vector<Entry>& entries) {
    note(path, entries, false);
}

bool Walk::enters(const Entry& dir, size_t depth) {
    if (depth == MAX_DEPTH || visited[dir.first_cluster]) return false;
    visited[dir.first_cluster] = true;
    return true;
}

void Walk::unreadable(const std::string& path, const std::string& why) {
    out->problems.push_back(in_volume(volume, path + ": " + why));
}

// Each file found: its runs and the proof that its clusters are its own, the first line that
// stands against one of a folder's files its error.
void Walk::prove_found() {
    for (const Found& f : found) {
        FolderFound& folder = out->folders[f.folder];
        FileFound& file = folder.files[f.name];
        std::string error;
        bool proved = fat.file_runs(f.entry, &file.runs, &error);
        if (proved && !owners.built()) {
            error = owners_error.empty() ? "the folders cannot be read" : owners_error;
            proved = false;
        }
        if (!(proved && prove_file(fat, owners, f.entry, &file.proof, &error)) &&
            folder.error.empty())
            folder.error = in_volume(volume, error);
    }
}

// Follows the path from the root; false when a component is no folder of this volume.
bool follow(Walk& w, const std::vector<std::string>& path, std::vector<Entry>* entries,
            std::string* shown) {
    *shown = "/";
    for (const std::string& part : path) {
        uint8_t name[DOS_NAME];
        if (!dos_name(part, name)) return false;
        const Entry* next = nullptr;
        for (const Entry& e : *entries)
            if (e.folder() && std::memcmp(e.name, name, DOS_NAME) == 0) next = &e;
        if (next == nullptr) return false;
        Entry dir = *next;
        *shown = child_path(*shown, dir);
        std::string error;
        if (!w.fat.folder(dir, entries, &error)) {
            w.out->problems.push_back(in_volume(w.volume, *shown + ": " + error));
            return false;
        }
    }
    return true;
}

} // namespace

size_t FolderFound::present() const {
    size_t n = 0;
    for (const FileFound& f : files)
        n += f.present ? 1 : 0;
    return n;
}

namespace {

constexpr char PARTITION_WORD[] = "partition ";
constexpr size_t PARTITION_WORD_LENGTH = sizeof PARTITION_WORD - 1;

// Which volumes to search: every one, or the partition asked for; false with one line when the
// image has no such partition.
bool pick_volume(const Disk& disk, unsigned partition, std::vector<VolumeAt>* volumes,
                 std::string* error) {
    if (partition == 0) return true;
    std::string numbers;
    for (const VolumeAt& v : *volumes) {
        if (v.number == partition) {
            *volumes = {v};
            return true;
        }
        if (v.number != 0) numbers += (numbers.empty() ? "" : ", ") + std::to_string(v.number);
    }
    *error = numbers.empty() ? "the " + disk.kind + " has no partitions; give the path without " +
                                   std::to_string(partition) + ":"
                             : "the " + disk.kind + " has no MS-DOS partition " +
                                   std::to_string(partition) + "; its partitions are " + numbers;
    return false;
}

} // namespace

std::string place_name(const std::string& volume, const std::string& path) {
    if (volume.rfind(PARTITION_WORD, 0) != 0) return path;
    return volume.substr(PARTITION_WORD_LENGTH) + ":" + path;
}

bool parse_image_path(const std::string& typed, ImagePath* out, std::string* error) {
    *out = ImagePath{0, typed};
    size_t at = typed.rfind(PARTITION_WORD, 0) == 0 ? PARTITION_WORD_LENGTH : 0;
    const size_t digits = typed.find_first_not_of("0123456789", at);
    // No DOS name holds a colon: digits and a colon can only be a partition.
    if (digits == at || digits == std::string::npos || typed[digits] != ':') return true;
    if (digits - at > 2 || std::stoul(typed.substr(at, digits - at)) == 0 ||
        std::stoul(typed.substr(at, digits - at)) > MAX_PARTITIONS) {
        *error = "no partition " + typed.substr(at, digits - at) +
                 ": partitions are numbered 1 to " + std::to_string(MAX_PARTITIONS) +
                 " as the list of folders shows them";
        return false;
    }
    out->partition = static_cast<unsigned>(std::stoul(typed.substr(at, digits - at)));
    at = typed.find_first_not_of(' ', digits + 1);
    out->path = at == std::string::npos ? "/" : typed.substr(at);
    return true;
}

bool search_image(const Source& source, const std::vector<std::string>& names,
                  const std::vector<std::string>* path, SearchResult* out, std::string* error) {
    return search_image(source, names, path, 0, out, error);
}

bool search_image(const Source& source, const std::vector<std::string>& names,
                  const std::vector<std::string>* path, unsigned partition, SearchResult* out,
                  std::string* error) {
    *out = SearchResult{};
    std::vector<std::array<uint8_t, DOS_NAME>> wanted(names.size());
    for (size_t k = 0; k < names.size(); ++k)
        if (!dos_name(names[k], wanted[k].data())) {
            *error = names[k] + " is no DOS file name";
            return false;
        }
    Disk disk;
    if (!recognise(source, &disk, error)) return false;
    out->kind = disk.kind;
    out->write_protected = disk.write_protected;
    std::vector<VolumeAt> volumes;
    if (!find_volumes(source, disk, &volumes, &out->problems, error) ||
        !pick_volume(disk, partition, &volumes, error))
        return false;
    for (const VolumeAt& v : volumes) {
        FatVolume fat;
        std::string problem;
        std::vector<Entry> entries;
        if (!fat.open(source, disk, v.start, &problem) || !fat.root(&entries, &problem)) {
            out->problems.push_back(in_volume(v.name, problem));
            continue;
        }
        Walk w(fat, v.name, wanted, out);
        if (path == nullptr) {
            // The search and the owner map in one walk: every file found is proved after it.
            w.owners.build(fat, entries, w, &w.owners_error);
        } else {
            std::string shown;
            if (follow(w, *path, &entries, &shown)) w.note(shown, entries, true);
            if (!w.found.empty()) w.owners.build(fat, &w.owners_error);
        }
        w.prove_found();
    }
    return true;
}

} // namespace disk
