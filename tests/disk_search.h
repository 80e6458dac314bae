// Searching an image file as the editor does, and reading what the search found, for the
// image tests: the bytes of runs, a file's clusters as mtools lists them, an entry's place.
#pragma once
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "disk/fat.h"
#include "disk/search.h"
#include "disk_fixture.h"

namespace zvtest {

inline const std::vector<std::string> GAME_NAMES = {"SAVEDATA.ZV", "FONT.ZV"};

// The bytes the runs point at.
inline Bytes gather(const Bytes& image, const ByteRuns& runs) {
    Bytes out;
    for (const ByteRun& r : runs) {
        if (r.offset > image.size() || r.length > image.size() - r.offset) return {};
        out.insert(out.end(), image.begin() + static_cast<long>(r.offset),
                   image.begin() + static_cast<long>(r.offset + r.length));
    }
    return out;
}

struct Searched {
    bool ok = false;
    std::string error;
    disk::SearchResult result;
    uint64_t bytes_read = 0;
};

inline Searched search_file(const std::string& path, const std::vector<std::string>* in = nullptr) {
    Searched s;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return s;
    disk::Source src = disk::file_source(fd, static_cast<uint64_t>(st.st_size), &s.bytes_read);
    s.ok = disk::search_image(src, GAME_NAMES, in, &s.result, &s.error);
    close(fd);
    return s;
}

// The lines a search gives: its error, or the problems and the unreadable files it met.
inline std::vector<std::string> lines_of(const Searched& s) {
    if (!s.ok) return {s.error};
    std::vector<std::string> out = s.result.problems;
    for (const disk::FolderFound& f : s.result.folders)
        if (!f.error.empty()) out.push_back(f.error);
    return out;
}

// The clusters of a file as mshowfat lists them ("<9-13> <19-365>").
inline std::vector<uint32_t> clusters_of(const std::string& image, const std::string& file) {
    std::string cmd = "MTOOLS_SKIP_CHECK=1 mshowfat -i " + image + " ::" + file;
    std::vector<uint32_t> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char text[4096] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, p);
    pclose(p);
    std::string s(text, n);
    for (size_t at = s.find('<'); at != std::string::npos; at = s.find('<', at + 1)) {
        unsigned long from = std::stoul(s.substr(at + 1));
        size_t dash = s.find_first_of("->", at + 1);
        unsigned long to = s[dash] == '-' ? std::stoul(s.substr(dash + 1)) : from;
        for (unsigned long c = from; c <= to; ++c)
            out.push_back(static_cast<uint32_t>(c));
    }
    return out;
}

// Where the 11 bytes of a directory entry's name lie in the image.
inline size_t entry_at(const Bytes& b, const char* name11) {
    const auto* name = reinterpret_cast<const uint8_t*>(name11);
    auto it = std::search(b.begin(), b.end(), name, name + disk::DOS_NAME);
    return it == b.end() ? 0 : static_cast<size_t>(it - b.begin());
}

} // namespace zvtest
