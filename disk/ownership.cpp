#include "disk/ownership.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "disk/container.h"
#include "disk/le.h"

namespace disk {

namespace {

constexpr size_t MAX_DEPTH = 64; // deeper than DOS's own path limit allows
constexpr size_t ENTRY_FIRST = 0x1A, ENTRY_SIZE = 0x1C, ENTRY_ATTR = 0x0B;
constexpr uint32_t NONE = 0;   // no owner: the root names no folder
constexpr uint32_t UNKEPT = 1; // an owner whose number is not kept: only starts are noted

std::string n(uint64_t v) {
    return std::to_string(v);
}

// The whole chain of a file of `size` bytes in copy 0: exactly the clusters its size needs,
// then the end mark. false with one line.
bool whole_chain(const FatVolume& fat, const Entry& file, std::vector<uint32_t>* out,
                 std::string* error) {
    const uint64_t cb = fat.layout().cluster_bytes();
    const uint64_t need = (uint64_t{file.size} + cb - 1) / cb;
    ChainWalk w = fat.walk_chain(file.first_cluster, 0);
    if (w.clusters.size() < need || w.end != ChainEnd::END_MARK) {
        *error = w.clusters.size() >= need && w.end == ChainEnd::LOOP
                     ? "the FAT chain of " + shown_name(file.name) + " runs on past its " +
                           n(file.size) + " bytes and loops at cluster " + n(w.clusters.back())
                     : fat.why_ended(file, w);
        return false;
    }
    if (w.clusters.size() > need) {
        *error = "the FAT chain of " + shown_name(file.name) + " runs on past its " + n(file.size) +
                 " bytes: " + n(w.clusters.size()) + " clusters where " + n(need) + " hold them";
        return false;
    }
    *out = std::move(w.clusters);
    return true;
}

// Every copy of the FAT links the chain as the first does.
bool copies_agree(const FatVolume& fat, const Entry& file, const std::vector<uint32_t>& chain,
                  std::string* error) {
    for (size_t copy = 1; copy < fat.layout().fat_count; ++copy) {
        ChainWalk w = fat.walk_chain(file.first_cluster, 0, copy);
        if (w.clusters == chain && w.end == ChainEnd::END_MARK) continue;
        size_t i = 0;
        while (i < w.clusters.size() && i < chain.size() && w.clusters[i] == chain[i])
            ++i;
        const uint32_t at = chain[std::max<size_t>(i, 1) - 1]; // the last cluster they share
        *error = "the copies of the FAT disagree on the chain of " + shown_name(file.name) +
                 ": copy " + n(copy + 1) + " links cluster " + n(at) + " elsewhere than copy 1";
        return false;
    }
    return true;
}

// The lowest cluster outside the chain that links into it, named in the line: a stray chain
// would take the chain's clusters along.
bool name_stray(const FatVolume& fat, const Entry& file, const std::vector<uint32_t>& chain,
                std::string* error) {
    const uint32_t last = fat.layout().last_cluster();
    std::vector<bool> in(size_t{last} + 1);
    for (uint32_t c : chain)
        in[c] = true;
    for (uint32_t c = FIRST_CLUSTER; c <= last; ++c) {
        uint32_t next = 0;
        if (in[c]) continue;
        if (!fat.link(c, &next)) {
            *error = "the FAT entry of cluster " + n(c) + " cannot be read";
            return false;
        }
        if (next <= last && in[next]) {
            *error = "cluster " + n(c) + ", which no file or folder holds, links into " +
                     shown_name(file.name) + " at cluster " + n(next);
            return false;
        }
    }
    return true;
}

// No cluster outside the chain links into it. The chain is whole (no loop, ending at the end
// mark), so its first cluster is linked to from nowhere in it and each other one only from the
// cluster before: any more links into it come from outside.
bool nothing_links_in(const FatVolume& fat, const Entry& file, const std::vector<uint32_t>& chain,
                      std::string* error) {
    bool only = false;
    if (!fat.linked_only_along(chain, &only) || !only) return name_stray(fat, file, chain, error);
    return true;
}

bool fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

} // namespace

// Claims the chain's clusters for the entry, up to the first cluster already claimed: from
// there on the chain is the one that claimed it, whose owner then shares with this one (so a
// folder of entries into one long chain costs no more than the chain).
void OwnerMap::claim(const Entry& e, uint32_t owner) {
    for (uint32_t c = e.first_cluster; fat_->links_on(c);) {
        if (c >= first_.size()) first_.resize(size_t{c} + 1); // within the reserve: never moved
        if (first_[c] != 0) {
            if (first_[c] != owner) more_.push_back({c, owner});
            return;
        }
        first_[c] = owner;
        c = links_[c];
    }
}

void OwnerMap::note_starts(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) // an entry that names no cluster claims none
        if (fat_->links_on(e.first_cluster)) starts_.note(e.first_cluster, &starts_again_);
}

void OwnerMap::fail(const std::string& line) {
    if (!built_) return;
    built_ = false;
    error_ = line;
}

// Fails at the folder `owner`, the line naming its path between the words given. Without the
// owners kept there is no path to name: the walk that keeps them gives the line.
void OwnerMap::fail_at(const std::string& before, uint32_t owner, const std::string& after) {
    fail(keep_ ? before + path(owner) + after + ", so whose each cluster is cannot be told" : "");
}

// The owner's path: its folder is the last one walked whose first owner is not after it.
std::string OwnerMap::path(uint32_t owner) const {
    auto in = std::upper_bound(folders_.begin(), folders_.end(), owner,
                               [](uint32_t o, const Walked& w) { return o < w.first_owner; });
    const uint32_t parent = in == folders_.begin() ? NONE : std::prev(in)->named_by;
    Entry e;
    const std::string name = fat_->entry_at(entry_at(owner), &e)
                                 ? shown_name(e.name)
                                 : "(the entry at disk byte " + n(entry_at(owner)) + ")";
    return (parent == NONE ? "" : path(parent)) + "/" + name;
}

std::string OwnerMap::shown(uint32_t owner) const {
    Entry e;
    const bool folder = fat_->entry_at(entry_at(owner), &e) && e.folder();
    return (folder ? "the folder " : "") + path(owner);
}

void OwnerMap::walk(const std::vector<Entry>& entries, const Step& step) {
    if (step.owned && built_ && links_ == nullptr)
        fail("the FAT cannot be read, so whose each cluster is cannot be told");
    const bool claims = step.owned && built_;
    std::vector<uint32_t>& ids = level_owners_[step.depth];
    if (claims && keep_) {
        ids.assign(entries.size(), NONE);
        folders_.push_back(Walked{static_cast<uint32_t>(owners_.size() + 1), step.named_by});
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].first_cluster == 0) continue;
            owners_.push_back(place_of(entries[i].at));
            ids[i] = static_cast<uint32_t>(owners_.size());
            claim(entries[i], ids[i]);
        }
    } else if (claims) {
        note_starts(entries);
    }
    if (step.visitor != nullptr) step.visitor->look_in(*step.path, entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].folder()) continue;
        // Without the owners kept, an entry that claims is an owner all the same.
        const uint32_t owner = !claims                         ? NONE
                               : keep_                         ? ids[i]
                               : entries[i].first_cluster != 0 ? UNKEPT
                                                               : NONE;
        enter(entries[i], owner, step);
    }
}

// Enters a folder listed in the folder of `step` for the map, the visitor, or both.
void OwnerMap::enter(const Entry& dir, uint32_t owner, const Step& step) {
    const uint32_t first = dir.first_cluster;
    bool owned = step.owned && built_ && owner != NONE && first < walked_.size() && !walked_[first];
    if (owned) walked_[first] = true;
    const bool visited = step.visitor != nullptr && step.visitor->enters(dir, step.depth);
    if (owned && step.depth == MAX_DEPTH) {
        fail_at("folders nest deeper than " + n(MAX_DEPTH) + " levels at ", owner, "");
        owned = false;
    }
    if (!owned && !visited) return;
    const std::string inner_path =
        visited ? (*step.path == "/" ? "" : *step.path) + "/" + shown_name(dir.name) : "";
    std::vector<Entry>& inner = levels_[step.depth + 1];
    std::string why;
    if (!fat_->folder(dir, &inner, &why)) {
        if (owned) fail_at("", owner, ": " + why);
        if (visited) step.visitor->unreadable(inner_path, why);
        return;
    }
    walk(inner, Step{step.depth + 1, owned, owner, visited ? step.visitor : nullptr, &inner_path});
}

void OwnerMap::start(const FatVolume& fat, bool keep) {
    const size_t clusters = size_t{fat.layout().last_cluster()} + 1;
    fat_ = &fat;
    links_ = fat.links();
    built_ = true;
    keep_ = keep;
    error_.clear();
    owners_.clear();
    folders_.clear();
    more_.clear();
    first_.clear();
    if (keep) {
        // Reserved whole, made as far as the clusters claimed: a volume's free end costs nothing.
        first_.reserve(clusters);
        owners_.reserve(clusters); // as many as there are clusters, taken only as they are used
    } else {
        starts_.reset(static_cast<uint32_t>(clusters));
        starts_again_.reset(static_cast<uint32_t>(clusters));
    }
    walked_.assign(clusters, false);
    levels_.resize(MAX_DEPTH + 2); // never moved during a walk: a level's entries stay put
    level_owners_.resize(MAX_DEPTH + 2);
}

bool OwnerMap::walk_from_root(std::string* error) {
    if (!fat_->root(&levels_[0], error)) {
        built_ = false;
        return false;
    }
    walk(levels_[0], Step{0, true, NONE, nullptr, nullptr});
    if (!built_ && !keep_) return keep_owners(error); // the walk that keeps them names the fault
    if (!built_) *error = error_;
    return built_;
}

bool OwnerMap::build(const FatVolume& fat, std::string* error) {
    start(fat, false);
    return walk_from_root(error);
}

bool OwnerMap::build(const FatVolume& fat, const std::vector<Entry>& root, FolderVisitor& visitor,
                     std::string* error) {
    start(fat, false);
    const std::string slash = "/";
    walk(root, Step{0, true, NONE, &visitor, &slash});
    return built_ || keep_owners(error);
}

bool OwnerMap::keep_owners(std::string* error) {
    if (keep_ && built_) return true;
    start(*fat_, true);
    return walk_from_root(error);
}

bool OwnerMap::starts_only_at_first(const std::vector<uint32_t>& chain) const {
    if (keep_ || !built_ || chain.empty()) return false; // the starts are noted by the quick walk
    auto starts = [&](uint32_t c) { return starts_.has(c); };
    if (!starts(chain.front()) || starts_again_.has(chain.front())) return false;
    return std::none_of(chain.begin() + 1, chain.end(), starts);
}

uint32_t OwnerMap::place_of(uint64_t entry_at) const {
    return static_cast<uint32_t>((entry_at - fat_->start()) / ENTRY_BYTES);
}

uint64_t OwnerMap::entry_at(uint32_t owner) const {
    return fat_->start() + uint64_t{owners_[owner - 1]} * ENTRY_BYTES;
}

bool OwnerMap::other_owner(uint64_t file_at, const std::vector<uint32_t>& chain, std::string* owner,
                           uint32_t* cluster) const {
    assert(keep_);
    std::vector<bool> in(size_t{fat_->layout().last_cluster()} + 1);
    for (uint32_t c : chain)
        if (c < in.size()) in[c] = true;
    auto other = [&](uint32_t c, uint32_t id) {
        if (id == 0 || entry_at(id) == file_at) return false;
        *owner = shown(id);
        *cluster = c;
        return true;
    };
    for (uint32_t c : chain)
        if (c < first_.size() && other(c, first_[c])) return true;
    for (const auto& [c, id] : more_)
        if (c < in.size() && in[c] && other(c, id)) return true;
    return false;
}

bool prove_file(const FatVolume& fat, OwnerMap& owners, const Entry& file, FileProof* out,
                std::string* error) {
    *out = FileProof{};
    out->view = fat.view();
    out->volume_at = fat.start();
    out->layout = fat.layout();
    out->entry_at = file.at;
    std::memcpy(out->entry, file.name, DOS_NAME);
    ByteRuns entry_runs;
    if (!fat.view().runs(file.at, ENTRY_BYTES, &entry_runs) || entry_runs.empty())
        return fail(error, "the folder entry of " + shown_name(file.name) + " is not in the image");
    out->entry_offset = entry_runs.front().offset;
    uint8_t raw[ENTRY_BYTES];
    if (!fat.view().read(*fat.source(), file.at, sizeof raw, raw))
        return fail(error, "the folder entry of " + shown_name(file.name) + " cannot be read");
    std::memcpy(out->entry, raw, DOS_NAME + 1);
    out->first_cluster = file.first_cluster;
    out->size = file.size;
    if (file.size == 0 && file.first_cluster == 0) return true; // an empty file holds nothing
    if (!whole_chain(fat, file, &out->chain, error) || !copies_agree(fat, file, out->chain, error))
        return false;
    // As nearly every file is: no other entry starts in its chain, no link into it from outside.
    bool only_along = false;
    if (owners.starts_only_at_first(out->chain) && fat.linked_only_along(out->chain, &only_along) &&
        only_along)
        return true;
    if (!owners.keep_owners(error)) return false;
    std::string other;
    uint32_t cluster = 0;
    if (owners.other_owner(file.at, out->chain, &other, &cluster))
        return fail(error,
                    shown_name(file.name) + " shares cluster " + n(cluster) + " with " + other);
    return nothing_links_in(fat, file, out->chain, error);
}

namespace {

// The entry now at the loaded entry's place, against what was loaded.
bool same_entry(const Source& image, const FileProof& p, const std::string& name,
                std::string* why) {
    uint8_t raw[ENTRY_BYTES];
    if (!p.view.read(image, p.entry_at, sizeof raw, raw))
        return fail(why, "the folder entry of " + name + " cannot be read again");
    if (std::memcmp(raw, p.entry, DOS_NAME + 1) != 0) {
        uint8_t now[DOS_NAME];
        std::memcpy(now, raw, DOS_NAME);
        return fail(why, "the folder entry of " + name + " now names " +
                             (raw[0] == 0xE5 || raw[0] == 0 || (raw[ENTRY_ATTR] & 0x3F) == 0x0F
                                  ? std::string("no file")
                                  : shown_name(now)) +
                             ": the file was renamed, deleted or moved since it was opened");
    }
    const uint16_t first = le16(raw + ENTRY_FIRST);
    const uint32_t size = le32(raw + ENTRY_SIZE);
    if (first != p.first_cluster)
        return fail(why, name + " now starts at cluster " + n(first) + ", not " +
                             n(p.first_cluster) + ": it was written anew since it was opened");
    if (size != p.size)
        return fail(why, name + " is now " + n(size) + " bytes, not " + n(p.size) +
                             ": it was written anew since it was opened");
    return true;
}

} // namespace

bool reprove_file(const Source& image, const FileProof& p, std::string* why) {
    uint8_t name_bytes[DOS_NAME];
    std::memcpy(name_bytes, p.entry, DOS_NAME);
    const std::string name = shown_name(name_bytes);
    Disk disk;
    std::string problem;
    if (!recognise(image, &disk, &problem))
        return fail(why, "the image cannot be read as it was: " + problem);
    if (!disk.write_protected.empty()) return fail(why, disk.write_protected);
    if (!(disk.view == p.view))
        return fail(why, "the image's sectors lie elsewhere than when it was opened");
    FatVolume fat;
    if (!fat.open(image, disk, p.volume_at, &problem))
        return fail(why, "the file system cannot be read as it was: " + problem);
    if (!(fat.layout() == p.layout))
        return fail(why, "the file system's layout has changed since it was opened");
    if (!same_entry(image, p, name, why)) return false;
    if (p.chain.empty()) return true;
    Entry file;
    std::memcpy(file.name, p.entry, DOS_NAME);
    file.attributes = p.entry[DOS_NAME];
    file.first_cluster = p.first_cluster;
    file.size = p.size;
    file.at = p.entry_at;
    std::vector<uint32_t> chain;
    if (!whole_chain(fat, file, &chain, &problem))
        return fail(why, problem + ", since it was opened");
    if (chain != p.chain)
        return fail(why,
                    "the data of " + name + " now lies in other clusters than when it was opened");
    return copies_agree(fat, file, chain, why) && nothing_links_in(fat, file, chain, why);
}

} // namespace disk
