// Fuzz the disk image reader with whole images: containers, partition tables, boot sectors,
// FATs and directories. Checks: no read outside the image is ever asked for; a refusal is one
// line; every problem is one line; the runs of each file found whole lie inside the image and
// add up to the file's size; the search with a path finds only what the whole search finds;
// a file proven its own has a chain of distinct clusters as long as its size needs, shares
// none with the other file found beside it, lies in no byte of the other's runs, and is proven
// again on the same image, but not once its folder entry's name is changed; the search of the
// partition a folder was found on finds it again.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disk/search.h"
#include "disk/source.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

bool one_line(const std::string& s) {
    return !s.empty() && s.find('\n') == std::string::npos;
}

const std::vector<std::string> names = {"SAVEDATA.ZV", "FONT.ZV"};

bool runs_meet(const ByteRuns& a, const ByteRuns& b) {
    for (const ByteRun& x : a)
        for (const ByteRun& y : b)
            if (x.offset < y.offset + y.length && y.offset < x.offset + x.length) return true;
    return false;
}

// The proof of each file of a folder found whole, against the image and a copy of it whose
// entry of the file is renamed.
void check_proofs(const disk::FolderFound& f, const uint8_t* data, size_t size,
                  const disk::Source& source, bool write_protected) {
    if (!f.error.empty()) return;
    std::vector<const disk::FileFound*> proven;
    for (const disk::FileFound& file : f.files)
        if (file.present) proven.push_back(&file);
    for (const disk::FileFound* file : proven) {
        const disk::FileProof& p = file->proof;
        const uint64_t cb = p.layout.cluster_bytes();
        check(cb > 0 || p.chain.empty(), "a proof without a layout");
        check(p.chain.size() == (p.size + (cb == 0 ? 0 : cb - 1)) / (cb == 0 ? 1 : cb),
              "a chain not as long as the size needs");
        std::vector<uint32_t> sorted = p.chain;
        std::sort(sorted.begin(), sorted.end());
        check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(),
              "a chain holding a cluster twice");
        std::string why;
        const bool again = disk::reprove_file(source, p, &why);
        check(again != write_protected, "the same image proven otherwise than its mark says");
        check(again || one_line(why), "a re-proof refused without one line");
        if (!again) continue;
        check(p.entry_offset < size, "an entry outside the image");
        std::vector<uint8_t> renamed(data, data + size);
        renamed[p.entry_offset] ^= 0x01; // the first byte of the name
        disk::Source other = disk::memory_source(renamed.data(), renamed.size());
        check(!disk::reprove_file(other, p, &why) && one_line(why),
              "a file renamed in the image is proven again");
    }
    if (proven.size() == 2) {
        for (uint32_t c : proven[0]->proof.chain)
            check(std::find(proven[1]->proof.chain.begin(), proven[1]->proof.chain.end(), c) ==
                      proven[1]->proof.chain.end(),
                  "two files proven their own share a cluster");
        check(!runs_meet(proven[0]->runs, proven[1]->runs), "two files' runs share bytes");
    }
}

void check_result(const disk::SearchResult& r, uint64_t size) {
    for (const std::string& p : r.problems)
        check(one_line(p), "a problem is not one line");
    for (const disk::FolderFound& f : r.folders) {
        check(f.files.size() == names.size(), "a folder without an answer for each name");
        if (!f.error.empty()) {
            check(one_line(f.error), "a file's error is not one line");
            continue;
        }
        for (const disk::FileFound& file : f.files) {
            uint64_t total = 0;
            for (const ByteRun& run : file.runs) {
                check(run.length > 0, "an empty run");
                check(run.offset <= size && run.length <= size - run.offset,
                      "a run outside the image");
                total += run.length;
            }
            check(!file.present || total == file.size, "runs that do not add up to the size");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    disk::Source source;
    source.size = size;
    source.read_at = [data, size](uint64_t offset, uint8_t* out, size_t length) {
        check(offset <= size && length <= size - offset, "a read outside the image");
        std::memcpy(out, data + offset, length);
        return true;
    };
    disk::SearchResult whole;
    std::string error;
    if (!disk::search_image(source, names, nullptr, &whole, &error)) {
        check(one_line(error), "a refusal is not one line");
        return 0;
    }
    check_result(whole, size);
    for (const disk::FolderFound& f : whole.folders)
        check_proofs(f, data, size, source, !whole.write_protected.empty());
    // The partition of the first folder found on one, searched alone, finds it again.
    for (const disk::FolderFound& f : whole.folders) {
        disk::ImagePath typed;
        const std::string place = disk::place_name(f.volume, f.path);
        check(disk::parse_image_path(place, &typed, &error), "a listed place that does not parse");
        if (typed.partition == 0) continue;
        disk::SearchResult one;
        check(disk::search_image(source, names, nullptr, typed.partition, &one, &error),
              "the partition of a folder found is refused");
        bool again = false;
        for (const disk::FolderFound& g : one.folders)
            again = again || (g.volume == f.volume && g.path == f.path);
        check(again, "a folder not found again on its own partition");
        break;
    }
    const std::vector<std::string> path = {"games"};
    disk::SearchResult picked;
    check(disk::search_image(source, names, &path, &picked, &error),
          "an image searched whole is refused with a path");
    check_result(picked, size);
    for (const disk::FolderFound& f : picked.folders) {
        if (f.present() == 0) continue;
        bool listed = false;
        for (const disk::FolderFound& w : whole.folders)
            listed = listed || (w.volume == f.volume && w.path == f.path);
        check(listed, "a folder found by its path that the whole search did not find");
    }
    return 0;
}
