// Fuzz the disk image reader with whole images: containers, partition tables, boot sectors,
// FATs and directories. Checks: no read outside the image is ever asked for; a refusal is one
// line; every problem is one line; the runs of each file found whole lie inside the image and
// add up to the file's size; the search with a path finds only what the whole search finds.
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
