#include "disk/search.h"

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

struct Walk {
    const FatVolume& fat;
    const std::string& volume;
    const std::vector<std::array<uint8_t, DOS_NAME>>& wanted;
    SearchResult* out;
    // By first cluster, the folders walked: a folder entered twice (a damaged tree that loops)
    // is walked once.
    std::vector<bool> visited;
    OwnerMap owners;          // built when a file is first found
    std::string owners_error; // why it cannot be built
};

// The file's runs and the proof that its clusters are its own; false with one line.
bool take_file(Walk& w, const Entry& e, FileFound* f, std::string* error) {
    if (!w.fat.file_runs(e, &f->runs, error)) return false;
    if (!w.owners.built() && w.owners_error.empty() && !w.owners.build(w.fat, &w.owners_error) &&
        w.owners_error.empty())
        w.owners_error = "the folders cannot be read";
    if (!w.owners.built()) {
        *error = w.owners_error;
        return false;
    }
    return prove_file(w.fat, w.owners, e, &f->proof, error);
}

std::string in_volume(const std::string& volume, const std::string& what) {
    return volume.empty() ? what : volume + ": " + what;
}

std::string child_path(const std::string& parent, const Entry& e) {
    return (parent == "/" ? "" : parent) + "/" + shown_name(e.name);
}

// Notes the wanted files the folder holds; a folder that holds none is noted only when asked
// for (a path given).
void look_in(Walk& w, const std::string& path, FolderRef entries, bool asked_for = false) {
    FolderFound found{w.volume, path, std::vector<FileFound>(w.wanted.size()), ""};
    for (uint32_t i = entries.begin; i < entries.begin + entries.count; ++i) {
        const Entry& e = w.fat.entry(i);
        if (e.folder()) continue;
        for (size_t k = 0; k < w.wanted.size(); ++k) {
            if (found.files[k].present || std::memcmp(e.name, w.wanted[k].data(), DOS_NAME) != 0)
                continue;
            FileFound& f = found.files[k];
            f.present = true;
            f.size = e.size;
            std::string error;
            if (!take_file(w, e, &f, &error) && found.error.empty())
                found.error = in_volume(w.volume, error);
        }
    }
    if (asked_for || found.present() > 0) w.out->folders.push_back(std::move(found));
}

void walk(Walk& w, const std::string& path, FolderRef entries, size_t depth) {
    look_in(w, path, entries);
    if (depth == MAX_DEPTH) return;
    for (uint32_t i = entries.begin; i < entries.begin + entries.count; ++i) {
        const Entry& e = w.fat.entry(i);
        if (!e.folder() || w.visited[e.first_cluster]) continue;
        w.visited[e.first_cluster] = true;
        FolderRef inner;
        std::string error;
        if (!w.fat.folder(e, &inner, &error)) {
            w.out->problems.push_back(in_volume(w.volume, child_path(path, e) + ": " + error));
            continue;
        }
        walk(w, child_path(path, e), inner, depth + 1);
    }
}

// Follows the path from the root; false when a component is no folder of this volume.
bool follow(Walk& w, const std::vector<std::string>& path, FolderRef* entries, std::string* shown) {
    *shown = "/";
    for (const std::string& part : path) {
        uint8_t name[DOS_NAME];
        if (!dos_name(part, name)) return false;
        bool found = false;
        Entry dir;
        for (uint32_t i = entries->begin; i < entries->begin + entries->count; ++i) {
            const Entry& e = w.fat.entry(i);
            if (e.folder() && std::memcmp(e.name, name, DOS_NAME) == 0) {
                dir = e;
                found = true;
            }
        }
        if (!found) return false;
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
        FolderRef entries;
        if (!fat.open(source, disk, v.start, &problem) || !fat.root(&entries, &problem)) {
            out->problems.push_back(in_volume(v.name, problem));
            continue;
        }
        Walk w{fat, v.name, wanted, out, std::vector<bool>(FIRST_CLUSTERS), {}, {}};
        if (path == nullptr) {
            walk(w, "/", entries, 0);
            continue;
        }
        std::string shown;
        if (follow(w, *path, &entries, &shown)) look_in(w, shown, entries, true);
    }
    return true;
}

} // namespace disk
