// Disk images for the tests, made by mtools and dosfstools and wrapped by tools/image_wrap:
// SAVEDATA.ZV and FONT.ZV in GAMES/ZORVAN, the save fragmented around a deleted file.
#pragma once
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "harness.h"
#include "tools/demo_data.h"
#include "tools/image_wrap.h"

namespace zvtest {

using wrap::Bytes;

// Runs a shell command with mtools' geometry checks off; its exit status.
inline int sh(const std::string& command) {
    std::string line = "MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1";
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string shq(const std::string& s) {
    return "'" + s + "'";
}

// mtools' name for a FAT at a byte offset of a file.
inline std::string at_offset(const std::string& path, uint64_t offset) {
    return offset == 0 ? shq(path) : shq(path + "@@" + std::to_string(offset));
}

struct GameFiles {
    Bytes save = demo::make_save();
    Bytes font = demo::make_font();
};

// Puts the game's files into the FAT at `image` (an mtools -i argument) as a player's disk
// holds them: in GAMES/ZORVAN, beside other files, the save in two pieces. False when an mtools
// command fails.
inline bool populate(const ScratchDir& dir, const std::string& image, const GameFiles& files,
                     const std::string& folder = "GAMES/ZORVAN") {
    write_file(dir.file("SAVEDATA.ZV"), files.save);
    write_file(dir.file("FONT.ZV"), files.font);
    write_file(dir.file("SMALL.BIN"), Bytes(5000, 0x5A));
    write_file(dir.file("README.TXT"), Bytes(700, 'r'));
    std::string made;
    bool ok = true;
    size_t at = 0;
    while (ok && !folder.empty() && at != std::string::npos) {
        at = folder.find('/', at + 1);
        made = folder.substr(0, at);
        ok = sh("mmd -i " + image + " ::" + shq(made)) == 0;
    }
    const std::string in = folder.empty() ? " ::" : " ::" + folder + "/";
    auto copy = [&](const std::string& from, const std::string& to) {
        ok = ok && sh("mcopy -i " + image + " " + shq(dir.file(from)) + in + to) == 0;
    };
    copy("README.TXT", "README.TXT");
    copy("SMALL.BIN", "A.BIN");
    copy("SMALL.BIN", "B.BIN");
    copy("SMALL.BIN", "C.BIN");
    ok = ok && sh("mdel -i " + image + in + "B.BIN") == 0;
    copy("SAVEDATA.ZV", "SAVEDATA.ZV");
    copy("FONT.ZV", "FONT.ZV");
    return ok;
}

// The standard PC-98 2HD floppy, exactly as mformat makes it.
inline bool format_2hd(const std::string& path) {
    return sh("mformat -i " + shq(path) +
              " -C -t 77 -h 2 -s 8 -S 3 -M 1024 -c 1 -r 6 -L 2 -m 0xFE -N 12345678 ::") == 0;
}

// A raw floppy of another format: mformat's own parameters after -i.
inline bool format_floppy(const std::string& path, const std::string& params) {
    return sh("mformat -i " + shq(path) + " -C " + params + " -N 12345678 ::") == 0;
}

// A PC-98 hard disk with one MS-DOS partition from cylinder 1 to the end, formatted by
// mformat with `logical` bytes per sector; the disk's bytes, or empty when mtools failed.
inline Bytes hard_disk(const ScratchDir& dir, const wrap::Geometry& g, uint32_t logical,
                       const GameFiles& files, uint8_t sid = 0xA1) {
    wrap::Partition p{1, static_cast<uint16_t>(g.cylinders - 1)};
    p.sid = sid;
    write_file(dir.file("disk.raw"), wrap::partitioned_disk(g, {p}));
    const uint64_t start = uint64_t{g.heads} * g.sectors * g.sector_size;
    const uint64_t sectors = (g.bytes() - start) / logical;
    std::string image = at_offset(dir.file("disk.raw"), start);
    if (sh("mformat -i " + image + " -T " + std::to_string(sectors) + " -h " +
           std::to_string(g.heads) + " -s " + std::to_string(g.sectors) + " -M " +
           std::to_string(logical) + " -c 1 -H " + std::to_string(g.heads * g.sectors) +
           " -N 12345678 ::") != 0 ||
        !populate(dir, image, files))
        return {};
    return read_file(dir.file("disk.raw"));
}

} // namespace zvtest
