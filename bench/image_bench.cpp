// zvbench-image: the time to the first frame for a save inside a 512 MB hard-disk image (HDI,
// a sparse file, 10,000 files in 200 folders, whose owner map the start-up builds) against the
// same files in a plain folder, in the same run, with the bytes read: by the image reader's
// search, and by the whole program by its first frame; and the reads of a D88 floppy's search.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/peer_ncurses.h"
#include "bench/process.h"
#include "bench/session.h"
#include "disk/search.h"
#include "disk/source.h"
#include "tools/demo_data.h"
#include "tools/image_wrap.h"

namespace {

constexpr double RATIO_GOAL = 1.5;
constexpr uint32_t CYLINDERS = 7710; // 8 heads x 17 sectors of 512 bytes: 512 MiB
constexpr wrap::Geometry DISK{CYLINDERS, 8, 17, 512};
constexpr uint64_t HEADER = 4096;
constexpr uint32_t LOGICAL = 1024, CLUSTER_SECTORS = 16; // FAT16 of 33,000 clusters of 16 KiB
constexpr int OTHER_FOLDERS = 200;  // folders the search walks besides the game's
constexpr int FILES_A_FOLDER = 50;  // 10,000 files in all, each a cluster the owner map holds
constexpr size_t OTHER_FILE = 1000; // bytes of each
constexpr int PAIRS = 101;          // of start-ups, one in each place in turn

struct TempFolder {
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zvbench-XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

int sh(const std::string& command) {
    return std::system(("MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1").c_str());
}

// The HDI: its header and partition table written, the rest a hole; the file system made and
// filled by mtools at the partition's offset.
bool make_image(const std::string& path, const std::string& files) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    wrap::Bytes head = wrap::anex_header(DISK, 0);
    wrap::Bytes table = wrap::partition_sectors(DISK, {{1, static_cast<uint16_t>(CYLINDERS - 1)}});
    bool ok =
        pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
        pwrite(fd, table.data(), table.size(), HEADER) == static_cast<ssize_t>(table.size()) &&
        ftruncate(fd, static_cast<off_t>(HEADER + DISK.bytes())) == 0;
    close(fd);
    if (!ok) return false;
    const uint64_t cylinder = uint64_t{DISK.heads} * DISK.sectors * DISK.sector_size;
    const std::string fat = "'" + path + "@@" + std::to_string(HEADER + cylinder) + "'";
    const uint64_t sectors = (DISK.bytes() - cylinder) / LOGICAL;
    if (sh("mformat -i " + fat + " -T " + std::to_string(sectors) + " -h 8 -s 17 -M " +
           std::to_string(LOGICAL) + " -c " + std::to_string(CLUSTER_SECTORS) + " ::") != 0)
        return false;
    std::string sources;
    for (int k = 0; k < FILES_A_FOLDER; ++k) {
        const std::string name = files + "/F" + std::to_string(k) + ".DAT";
        FILE* f = std::fopen(name.c_str(), "wb");
        if (f == nullptr) return false;
        const std::vector<char> bytes(OTHER_FILE, static_cast<char>('a' + k % 26));
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (std::fclose(f) != 0 || !written) return false;
        sources += " '" + name + "'";
    }
    for (int i = 0; i < OTHER_FOLDERS; ++i) {
        const std::string dir = "::DIR" + std::to_string(i);
        if (sh("mmd -i " + fat + " " + dir) != 0 ||
            sh("mcopy -i " + fat + sources + " " + dir + "/") != 0)
            return false;
    }
    return sh("mmd -i " + fat + " ::GAMES ::GAMES/ZORVAN") == 0 &&
           sh("mcopy -i " + fat + " '" + files + "/SAVEDATA.ZV' '" + files +
              "/FONT.ZV' ::GAMES/ZORVAN") == 0;
}

// The image reader's own reads for the search, counted at the file.
uint64_t search_bytes(const std::string& path, std::string* problem) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) return 0;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return 0;
    }
    uint64_t read = 0;
    disk::Source src = disk::file_source(fd, static_cast<uint64_t>(st.st_size), &read);
    disk::SearchResult r;
    if (!disk::search_image(src, {"SAVEDATA.ZV", "FONT.ZV"}, nullptr, &r, problem)) read = 0;
    close(fd);
    return read;
}

// The reads and bytes of a D88 floppy's search: a 2HD disk made by mtools, wrapped.
bool d88_reads(const std::string& folder, const std::string& files, uint64_t* reads,
               uint64_t* bytes) {
    const std::string raw = folder + "/floppy.hdm", d88 = folder + "/floppy.d88";
    if (sh("mformat -i '" + raw + "' -C -t 77 -h 2 -s 8 -S 3 -M 1024 -c 1 -r 6 -L 2 -m 0xFE ::") !=
            0 ||
        sh("mmd -i '" + raw + "' ::GAMES ::GAMES/ZORVAN") != 0 ||
        sh("mcopy -i '" + raw + "' '" + files + "/SAVEDATA.ZV' '" + files +
           "/FONT.ZV' ::GAMES/ZORVAN") != 0)
        return false;
    std::FILE* in = std::fopen(raw.c_str(), "rb");
    if (in == nullptr) return false;
    wrap::Bytes disk(wrap::FLOPPY_2HD.bytes());
    const bool read = std::fread(disk.data(), 1, disk.size(), in) == disk.size();
    std::fclose(in);
    const wrap::Bytes image = wrap::d88(disk, wrap::FLOPPY_2HD, wrap::D88_2HD, true);
    if (!read) return false;
    disk::Source src = disk::memory_source(image.data(), image.size());
    disk::Source counted = src;
    counted.read_at = [&](uint64_t offset, uint8_t* out, size_t length) {
        ++*reads;
        *bytes += length;
        return src.read_at(offset, out, length);
    };
    disk::SearchResult r;
    std::string error;
    return disk::search_image(counted, {"SAVEDATA.ZV", "FONT.ZV"}, nullptr, &r, &error) &&
           r.folders.size() == 1 && r.folders[0].error.empty();
}

} // namespace

int main() {
    if (!bench::ncurses_environment()) {
        std::fprintf(stderr, "zvbench-image: no C.UTF-8 locale\n");
        return 2;
    }
    TempFolder files, image_folder;
    if (files.path.empty() || image_folder.path.empty() || !demo::write_files(files.path)) {
        std::fprintf(stderr, "zvbench-image: cannot write the demo files\n");
        return 2;
    }
    const std::string image = image_folder.path + "/game.hdi";
    if (!make_image(image, files.path)) {
        std::fprintf(stderr, "zvbench-image: the image cannot be made (are mtools installed?)\n");
        return 2;
    }
    struct stat st {};
    stat(image.c_str(), &st);
    const std::string first_frame = bench::first_frame_bytes(files.path);
    // In pairs, each start in the folder followed by one in the image: a machine busy for a
    // while slows both of a pair alike.
    const bench::PairedStartups starts = bench::measure_startup_pairs(
        ZV_BINARY, {files.path, {}}, {image_folder.path, {image}}, first_frame, PAIRS);
    const bench::StartupFigures& plain = starts.a;
    const bench::StartupFigures& in_image = starts.b;
    std::string problem;
    const uint64_t searched = search_bytes(image, &problem);
    if (!starts.problem.empty() || searched == 0) {
        std::fprintf(stderr, "zvbench-image: not measured: %s%s\n", starts.problem.c_str(),
                     problem.c_str());
        return 2;
    }
    const double ratio = starts.ratio;
    const bool ok = ratio <= RATIO_GOAL;
    std::printf("| save and font in | start-up to the first frame | bytes read by then |\n");
    std::printf("|---|---:|---:|\n");
    std::printf("| a plain folder | %.2f ms | %llu |\n", plain.startup_ms,
                static_cast<unsigned long long>(plain.read_bytes));
    std::printf("| a %.0f MiB HDI (%.1f MiB on disk), FAT16, %d folders, %d files | %.2f ms | "
                "%llu |\n",
                static_cast<double>(st.st_size) / (1 << 20),
                static_cast<double>(st.st_blocks) * 512 / (1 << 20), OTHER_FOLDERS + 2,
                OTHER_FOLDERS * FILES_A_FOLDER + 2, in_image.startup_ms,
                static_cast<unsigned long long>(in_image.read_bytes));
    std::printf("\nratio %.2f (goal <= %.1f) %s; the image reader's search read %llu bytes of "
                "the image\n",
                ratio, RATIO_GOAL, ok ? "ok" : "FAIL", static_cast<unsigned long long>(searched));
    uint64_t d88_calls = 0, d88_bytes = 0;
    if (d88_reads(image_folder.path, files.path, &d88_calls, &d88_bytes))
        std::printf("the search of a 2HD D88 made %llu reads of %llu bytes in all\n",
                    static_cast<unsigned long long>(d88_calls),
                    static_cast<unsigned long long>(d88_bytes));
    return ok ? 0 : 1;
}
