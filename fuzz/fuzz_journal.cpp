// Fuzz the recovery at start-up: a crafted journal beside a save. After the save is opened
// (or refused), every byte that changed lies inside one slot's tables and holds the old value
// the journal gave for it: recovery writes nothing else, whatever the journal says.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fuzz/checks.h"
#include "fuzz/journal_input.h"
#include "save/journal.h"
#include "save/medium.h"
#include "save/slots.h"
#include "save/store_io.h"
#include "tests/harness.h"
#include "tools/demo_data.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The input's journal, with what the flags ask set to the save's own and its checksum made
// again; the bytes as they are when they do not decode.
std::vector<uint8_t> journal_of(const uint8_t* data, size_t size, const struct stat& st,
                                uint64_t save_size, std::vector<uint8_t>& save, Journal* j) {
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (!decode_journal(bytes.data(), bytes.size(), j)) return bytes;
    if ((data[0] & fuzzin::JOURNAL_SET_IDENTITY) != 0) {
        j->holder_device = static_cast<uint64_t>(st.st_dev);
        j->holder_inode = static_cast<uint64_t>(st.st_ino);
    }
    if ((data[0] & fuzzin::JOURNAL_SET_RUNS) != 0) {
        j->save_size = save_size;
        j->runs = {{0, save_size}};
    }
    if ((data[0] & fuzzin::JOURNAL_CUT_STORE) != 0)
        for (const JournalPiece& p : j->pieces)
            for (size_t i = 0; i < p.new_bytes.size() && p.offset + i < save.size(); ++i)
                save[static_cast<size_t>(p.offset + i)] = p.new_bytes[i];
    return encode_journal(*j);
}

// The one slot whose tables hold [from, to], or -1.
int slot_holding(size_t from, size_t to) {
    for (int8_t s = 0; s < SLOT_COUNT; ++s) {
        const size_t start = static_cast<size_t>(slot_tables_offset(s));
        if (from >= start && to < start + SLOT_TABLES_SIZE) return s;
    }
    return -1;
}

// The old value the journal gives for the save's byte at `at`, or -1.
int old_value(const Journal& j, size_t at) {
    for (const JournalPiece& p : j.pieces)
        if (at >= p.offset && at - p.offset < p.bytes.size())
            return p.bytes[static_cast<size_t>(at - p.offset)];
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvtest::ScratchDir dir;
    static const std::vector<uint8_t> base = demo::make_save();
    static bool set_up = false;
    const std::string save_path = dir.file("SAVEDATA.ZV");
    if (!set_up) {
        store_calls.fsync = [](int) { return 0; }; // syncs are not what is fuzzed
        set_up = true;
    }
    if (size < 1) return 0;
    std::vector<uint8_t> before = base;
    zvtest::write_file(save_path, before);
    struct stat st {};
    check(stat(save_path.c_str(), &st) == 0, "the save cannot be made");
    Journal j;
    std::vector<uint8_t> journal = journal_of(data, size, st, base.size(), before, &j);
    zvtest::write_file(save_path, before);
    zvtest::write_file(save_path + ".journal", journal);

    set_file_folder(dir.path().c_str());
    save = dos_fopen(save_file, "rb+");
    check(save != nullptr && lock_save(), "the save cannot be opened");
    std::string error;
    use_plain_save(&error);
    close_save();

    static std::vector<uint8_t> after;
    fuzzin::file_bytes(save_path, after);
    check(after.size() == before.size(), "recovery changed the save's size");
    size_t first = after.size(), last = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) continue;
        check(old_value(j, i) == after[i],
              "recovery wrote a byte that is not the journal's old one");
        first = std::min(first, i);
        last = i;
    }
    if (first <= last) check(slot_holding(first, last) >= 0, "recovery wrote outside one slot");
    std::remove((save_path + ".journal").c_str());
    return 0;
}
