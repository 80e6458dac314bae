// Whose each cluster of a volume is, and the proof that a file's clusters are its own: its
// chain whole, exactly as long as its size needs, the same in every copy of the FAT, and held
// by no other file, folder or stray chain (as fsck.fat tells a chain "to another file").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk/cluster_set.h"
#include "disk/fat.h"
#include "disk/search.h"

namespace disk {

// What a walk of a volume's folders shows a search that walks beside the owner map, so that
// each folder is read once for both.
class FolderVisitor {
  public:
    // The entries of a folder the visitor entered, the root's first; `path` is "/GAMES/ZORVAN".
    virtual void look_in(const std::string& path, const std::vector<Entry>& entries) = 0;
    // Whether the visitor enters the folder `dir`, listed in a folder at `depth` (0: the root).
    virtual bool enters(const Entry& dir, size_t depth) = 0;
    // A folder it entered whose entries cannot be read.
    virtual void unreadable(const std::string& path, const std::string& why) = 0;

  protected:
    ~FolderVisitor() = default;
};

// Made in two depths. The walk every search makes notes only where each chain starts: with
// no cluster outside a file's chain linking into it, the file's clusters are held by another
// only when another entry starts inside its chain (a chain entered from outside would need such
// a link), which needs no owner of every cluster. Where that cannot be ruled out, or a line must
// name an owner, the folders are walked again keeping the owner of every cluster.
class OwnerMap {
  public:
    // Walks every folder of the volume from its root, noting where each entry's chain starts.
    // false with one line when a folder cannot be read: whose a cluster is cannot be told
    // then. The map is used with `fat` only (it reads its owners' names again there).
    bool build(const FatVolume& fat, std::string* error);
    // The same walk from the root's entries as read, showing `visitor` the folders it enters
    // as well; the visitor's walk goes on where the map's fails.
    bool build(const FatVolume& fat, const std::vector<Entry>& root, FolderVisitor& visitor,
               std::string* error);
    // No entry but the one starting at its first cluster starts inside `chain`.
    bool starts_only_at_first(const std::vector<uint32_t>& chain) const;
    // Walks the folders again keeping the owner of every cluster, for other_owner; false with
    // one line when they cannot be walked.
    bool keep_owners(std::string* error);
    // Another holder than the entry at `file_at` of a cluster of `chain`: its path ("the
    // folder /GAMES" for a folder) and the cluster; false when there is none. The owners are
    // kept.
    bool other_owner(uint64_t file_at, const std::vector<uint32_t>& chain, std::string* owner,
                     uint32_t* cluster) const;
    bool built() const { return built_; }

  private:
    // Owners are numbered from 1 in the order claimed; each is known by the disk byte of its
    // entry, whose name is read again only for a message.
    struct Walked {
        uint32_t first_owner; // of the folder's entries: they are owners first_owner on
        uint32_t named_by;    // the owner that names it, or none for the root
    };
    // What the walk does in a folder at `depth`: claims its entries' chains when the map
    // walks it (`owned`), shows them to the visitor when it walks it.
    struct Step {
        size_t depth;
        bool owned;
        uint32_t named_by;
        FolderVisitor* visitor;
        const std::string* path; // for the visitor
    };
    void start(const FatVolume& fat, bool keep);
    bool walk_from_root(std::string* error);
    void walk(const std::vector<Entry>& entries, const Step& step);
    void enter(const Entry& dir, uint32_t owner, const Step& step);
    void claim(const Entry& e, uint32_t owner);
    void note_starts(const std::vector<Entry>& entries);
    void fail(const std::string& line);
    void fail_at(const std::string& before, uint32_t owner, const std::string& after);
    std::string path(uint32_t owner) const;
    std::string shown(uint32_t owner) const;
    uint32_t place_of(uint64_t entry_at) const;

    const FatVolume* fat_ = nullptr;
    const uint16_t* links_ = nullptr; // the first FAT's, for the claims
    bool built_ = false;
    bool keep_ = false; // every cluster's owner kept, not only where chains start
    std::string error_;
    // The clusters where an entry's chain starts, and where a second one does.
    ClusterSet starts_, starts_again_;
    // Kept with the owners: for each owner, its entry's place: the entries from the volume's
    // first byte before it. A volume's BPB holds it under 2^36 bytes, so the count fits.
    std::vector<uint32_t> owners_;
    uint64_t entry_at(uint32_t owner) const;
    std::vector<Walked> folders_; // in the order walked, so by first_owner
    std::vector<uint32_t> first_; // for each cluster up to the last claimed: its first owner, or 0
    std::vector<std::pair<uint32_t, uint32_t>> more_; // (cluster, owner) of later claims
    std::vector<bool> walked_;                        // folders entered, by first cluster
    // For each depth, the entries of the folder walked there and their owners (0: none).
    std::vector<std::vector<Entry>> levels_;
    std::vector<std::vector<uint32_t>> level_owners_;
};

// Proves the file `file` of the volume whole and its own; false with one line in *error
// (the file's name in it, the volume's not).
bool prove_file(const FatVolume& fat, OwnerMap& owners, const Entry& file, FileProof* out,
                std::string* error);

} // namespace disk
