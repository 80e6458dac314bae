// Searching an image file as the editor does, and reading what the search found, for the
// image tests: the bytes of runs, a file's clusters as mtools lists them, an entry's place.
#pragma once
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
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

// Where the fixture keeps the save on its floppy.
inline const char* const SAVE_IN = "GAMES/ZORVAN/SAVEDATA.ZV";

// The fixture's 2HD floppy as a raw file, with the clusters mtools gave its files, for tests
// that damage it byte by byte.
struct Floppy {
    static constexpr size_t FAT1 = 0x400, FAT2 = 0xC00; // two FATs of two 1024-byte sectors
    ScratchDir dir;
    GameFiles files;
    std::string raw = dir.file("floppy.hdm");
    std::vector<uint32_t> save, font, readme;
    bool make() {
        if (!format_2hd(raw) || !populate(dir, shq(raw), files)) return false;
        save = clusters_of(shq(raw), SAVE_IN);
        font = clusters_of(shq(raw), "GAMES/ZORVAN/FONT.ZV");
        readme = clusters_of(shq(raw), "GAMES/ZORVAN/README.TXT");
        return save.size() > 40 && !font.empty() && !readme.empty();
    }
    int mtools(const std::string& command, const std::string& args) const {
        return sh(command + " -i " + shq(raw) + " " + args);
    }
    void patch(const std::function<void(Bytes&)>& change) const {
        Bytes b = read_file(raw);
        change(b);
        write_file(raw, b);
    }
    // A link set in both FATs, as DOS would write it.
    void link(uint32_t cluster, uint32_t to) const {
        patch([&](Bytes& b) {
            wrap::put_fat12(b, FAT1, cluster, to);
            wrap::put_fat12(b, FAT2, cluster, to);
        });
    }
    uint32_t folder_cluster(const std::string& folder) const {
        std::vector<uint32_t> c = clusters_of(shq(raw), folder);
        return c.empty() ? 0 : c[0];
    }
};

} // namespace zvtest
