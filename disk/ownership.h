// Whose each cluster of a volume is, and the proof that a file's clusters are its own: its
// chain whole, exactly as long as its size needs, the same in every copy of the FAT, and held
// by no other file, folder or stray chain (as fsck.fat tells a chain "to another file").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk/fat.h"
#include "disk/search.h"

namespace disk {

class OwnerMap {
  public:
    // Walks every folder of the volume from its root and every file's and folder's chain to
    // its end. false with one line when a folder cannot be read: whose a cluster is cannot be
    // told then. The map names its owners by the volume's entries: it is used with `fat` only.
    bool build(const FatVolume& fat, std::string* error);
    // Another holder than the entry at `entry_at` of a cluster of `chain`: its path ("the
    // folder /GAMES" for a folder) and the cluster; false when there is none.
    bool other_owner(uint64_t entry_at, const std::vector<uint32_t>& chain, std::string* owner,
                     uint32_t* cluster) const;
    bool built() const { return !first_.empty(); }

  private:
    // Owners are named by their entries among the volume's (1 + the index, 0 for none); paths
    // are made only for a message.
    struct Walked {
        FolderRef entries; // the folder's entries
        uint32_t named_by; // the entry that names it, or none for the root
    };
    bool walk(FolderRef entries, size_t depth, std::string* error);
    void claim(const Entry& e, uint32_t owner);
    std::string path(uint32_t owner) const;
    std::string shown(uint32_t owner) const;

    const FatVolume* fat_ = nullptr;
    std::vector<Walked> folders_; // in the order walked, so their entries in ascending order
    std::vector<uint32_t> first_; // for each cluster: the first owner met, 0 for none
    std::vector<std::pair<uint32_t, uint32_t>> more_; // (cluster, owner) of later claims
    std::vector<bool> walked_;                        // folders entered, by first cluster
};

// Proves the file `file` of the volume whole and its own; false with one line in *error
// (the file's name in it, the volume's not).
bool prove_file(const FatVolume& fat, const OwnerMap& owners, const Entry& file, FileProof* out,
                std::string* error);

} // namespace disk
