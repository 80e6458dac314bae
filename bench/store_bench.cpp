// zvbench-store: what a journaled store costs against the store before the journal (each
// record written in place through the stream, flushed, synced), in the same run on the same
// file: the time of a store, the bytes it hands to the kernel and the syncs it asks for.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/platform.h"
#include "save/journal.h"
#include "save/medium.h"
#include "save/slots.h"
#include "save/store_io.h"
#include "tools/demo_data.h"

namespace {

constexpr int STORES = 40; // of each kind; the median is shown
constexpr int8_t SLOT = 0;

// Bytes the process has handed to write calls so far, as the kernel counts them.
uint64_t bytes_written() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

int syncs = 0;
int counting_fsync(int fd) {
    ++syncs;
    return REAL_STORE_CALLS.fsync(fd);
}

// The store as it was before the journal: the records written through the stream one by
// one, then flushed and synced.
struct Table {
    uint8_t* block;
    int records, size;
};
bool store_in_place() {
    if (std::fseek(save, slot_tables_offset(SLOT), SEEK_SET) != 0) return false;
    const Table tables[] = {{c1, CITY_COUNT, C1_SIZE},    {c2, CITY_COUNT, C2_SIZE},
                            {bs, RULER_COUNT, BS_SIZE},   {b1, GENERAL_COUNT, B1_SIZE},
                            {b2, GENERAL_COUNT, B2_SIZE}, {b3, GENERAL_COUNT, B3_SIZE}};
    for (const Table& t : tables)
        for (int i = 0; i < t.records; ++i)
            if (std::fwrite(t.block + i * t.size, t.size, 1, save) != 1) return false;
    uint8_t owners[ITEM_COUNT * ITEM_OWNER_SIZE];
    for (int k = 0; k < ITEM_COUNT; ++k)
        put_u16(owners + ITEM_OWNER_SIZE * k, item_bn[k]);
    if (std::fwrite(owners, sizeof owners, 1, save) != 1 || std::fflush(save) != 0) return false;
    ++syncs;
    return fsync(fileno(save)) == 0;
}

struct Figures {
    double median_ms = 0;
    uint64_t bytes = 0;
    int syncs = 0;
};

// Time `store` STORES times; bytes and syncs are of one store.
template <typename Store> Figures measure(Store store) {
    std::vector<double> ms;
    Figures f;
    for (int i = 0; i < STORES; ++i) {
        syncs = 0;
        uint64_t before = bytes_written();
        auto t0 = std::chrono::steady_clock::now();
        if (!store()) {
            std::fprintf(stderr, "zvbench-store: a store failed\n");
            std::exit(1);
        }
        auto t1 = std::chrono::steady_clock::now();
        f.bytes = bytes_written() - before;
        f.syncs = syncs;
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    f.median_ms = ms[ms.size() / 2];
    return f;
}

void show(const char* what, const Figures& f, const Figures& base) {
    std::printf("%-38s %9.3f ms %9llu bytes %3d syncs   x%.2f time, x%.2f bytes\n", what,
                f.median_ms, static_cast<unsigned long long>(f.bytes), f.syncs,
                f.median_ms / base.median_ms,
                static_cast<double>(f.bytes) / static_cast<double>(base.bytes));
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "zvbench-store.tmp";
    if (!demo::write_files(folder)) {
        std::fprintf(stderr, "zvbench-store: cannot write the demo files into %s\n",
                     folder.c_str());
        return 1;
    }
    set_file_folder(folder.c_str());
    if (!alloc_tables() || (save = dos_fopen(save_file, "rb+")) == nullptr ||
        !use_plain_save(nullptr) || !read_data(SLOT)) {
        std::fprintf(stderr, "zvbench-store: cannot open the demo save\n");
        return 1;
    }
    store_calls.fsync = counting_fsync;
    Figures today = measure(store_in_place);
    store_backup = false;
    Figures journaled = measure([] { return write_save(SLOT); });
    store_backup = true;
    Figures first = measure([] {
        start_store_session(save_medium()); // every store the first of its session: each takes the backup
        return write_save(SLOT);
    });
    std::printf("a store of slot %d's 34,995 bytes on %s, median of %d:\n", SLOT, folder.c_str(),
                STORES);
    show("before the journal (in place, synced)", today, today);
    show("journaled", journaled, today);
    show("journaled, first of a session (backup)", first, today);
    close_save();
    free_tables();
    for (const char* name : {"SAVEDATA.ZV", "SAVEDATA.ZV.bak", "FONT.ZV"})
        std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
    return 0;
}
