// Fuzz the whole program: the input becomes a patched save file and a key script, and half the
// inputs also fail one call of the stores (an I/O error, a short write, or that and the
// put-back after it). After every run: either no journal is left, or one that is whole, names
// the save and, put back, gives the file as it was; then the file changed only inside the slot
// tables of slots that were stored, a run without "y" left it byte-identical, each store wrote
// exactly the tables in memory, a backup holds the file as the run found it, and a store
// leaves no record with a value the screens could not give that was without one before.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/check_rules.h"
#include "fuzz/checks.h"
#include "fuzz/program_input.h"
#include "save/journal.h"
#include "save/slots.h"
#include "tests/harness.h"
#include "tests/store_seam.h"
#include "tools/demo_data.h"

namespace {

using fuzzin::file_bytes;

struct Store {
    int8_t slot;
    bool tables_match;
    bool no_new_finding;
};
std::vector<Store> stores;
std::string save_path;
const std::vector<uint8_t>* run_input = nullptr; // the file as the run found it

// The records with a finding of check in the loaded tables.
std::vector<std::pair<tio::Kind, int>> found_records() {
    std::vector<std::pair<tio::Kind, int>> out;
    for (const tio::Finding& f : tio::check_slot())
        out.emplace_back(f.kind, f.index);
    std::sort(out.begin(), out.end());
    return out;
}

// Every record that check finds in the stored tables had a finding in the slot as the run
// found it (an entry may move a wrong value within its record, never into a clean one).
bool adds_no_finding(int8_t slot) {
    static std::vector<uint8_t> now(SLOT_TABLES_SIZE);
    slot_tables_bytes(now.data());
    std::vector<std::pair<tio::Kind, int>> after = found_records();
    load_slot_tables(run_input->data() + slot_tables_offset(slot));
    std::vector<std::pair<tio::Kind, int>> before = found_records();
    load_slot_tables(now.data());
    return std::includes(before.begin(), before.end(), after.begin(), after.end());
}

// Read by a stream of its own, so only what reached the file counts.
void after_store(int8_t slot) {
    static std::vector<uint8_t> got(SLOT_TABLES_SIZE);
    std::vector<uint8_t> mem = zvtest::tables_image();
    FILE* f = std::fopen(save_path.c_str(), "rb");
    bool match = f != nullptr && std::fseek(f, slot_tables_offset(slot), SEEK_SET) == 0 &&
                 std::fread(got.data(), 1, got.size(), f) == got.size() && got == mem;
    if (f != nullptr) std::fclose(f);
    stores.push_back({slot, match, adds_no_finding(slot)});
}

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The store calls a run's input fails, from a hash of the input, so the same input fails the
// same call: none for half the inputs, else one of the first calls of a store.
constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325, FNV_PRIME = 0x100000001b3;
constexpr uint64_t STRUCK_CALLS = 24;
zvtest::SeamPlan fault_plan(const uint8_t* data, size_t size) {
    uint64_t h = FNV_OFFSET;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * FNV_PRIME;
    zvtest::SeamPlan plan;
    if ((h & 1) == 0) return plan;
    h >>= 1;
    int at = static_cast<int>(h % STRUCK_CALLS) + 1;
    h /= STRUCK_CALLS;
    switch (h % 3) {
    case 0:
        return zvtest::strike_at(at);
    case 1:
        return zvtest::strike_at(at, zvtest::Strike::short_write);
    default:
        plan = zvtest::strike_at(at, zvtest::Strike::short_write);
        plan.also_at = at + 2; // the put-back's first call
        return plan;
    }
}

// A whole journal left by the run must name the save; its old bytes are put back into `file`
// as the next start would put them back. One cut short (its own write or sync failed) means
// the store never wrote in place: the next start removes it, and the checks after this one
// find the save's bytes as they were.
void put_journal_back(const std::string& path, std::vector<uint8_t>& file) {
    static std::vector<uint8_t> bytes;
    file_bytes(path, bytes);
    if (bytes.empty()) return;
    Journal j;
    if (!decode_journal(bytes.data(), bytes.size(), &j)) {
        std::remove(path.c_str());
        return;
    }
    check(j.save_size == file.size() && j.runs.size() == 1 && j.runs[0].offset == 0 &&
              j.runs[0].length == file.size(),
          "a journal left names another file");
    for (const JournalPiece& p : j.pieces) {
        check(p.offset + p.bytes.size() <= file.size(), "a journal's piece lies outside the file");
        std::copy(p.bytes.begin(), p.bytes.end(), file.begin() + static_cast<long>(p.offset));
    }
    std::remove(path.c_str());
}

bool same_range(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t from,
                size_t to) {
    return to <= from || std::memcmp(a.data() + from, b.data() + from, to - from) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvtest::ScratchDir dir;
    static const std::vector<uint8_t> base = demo::make_save();
    static const std::vector<uint8_t> font = demo::make_font();
    static bool font_written = false;
    save_path = dir.file("SAVEDATA.ZV");
    if (!font_written) zvtest::write_file(dir.file("FONT.ZV"), font);
    font_written = true;

    static fuzzin::ProgramInput in;
    static std::vector<uint8_t> after, font_after;
    fuzzin::decode(data, size, base, in);
    zvtest::write_file(save_path, in.image);
    run_input = &in.image;

    stores.clear();
    save_store_observer = after_store;
    con::ScriptOptions no_frames;
    no_frames.keep_frames = false;
    zvtest::install_seam(fault_plan(data, size));
    zvtest::RunResult r = zvtest::run_zvedit(dir.path(), in.script, no_frames);
    zvtest::remove_seam();
    save_store_observer = nullptr;
    check(r.script_error.empty(), "the key script did not parse");
    check(r.status == EXIT_NORMAL || r.status == EXIT_SCRIPT_ENDED, "unexpected exit status");

    file_bytes(save_path, after);
    check(after.size() == in.image.size(), "the file's size changed");
    put_journal_back(save_path + ".journal", after);
    static std::vector<uint8_t> backup;
    file_bytes(save_path + ".bak", backup);
    check(backup.empty() || backup == in.image, "the backup is not the file as the run found it");
    std::remove((save_path + ".bak").c_str());
    if (!in.says_yes) check(after == in.image, "a run without a store changed the file");
    // Bytes outside the tables of the slots stored are compared in the gaps between them.
    std::vector<long> stored;
    for (const Store& s : stores) {
        check(s.tables_match, "a store did not write the tables in memory");
        check(s.no_new_finding, "a store gave a clean record a value the screens cannot give");
        stored.push_back(slot_tables_offset(s.slot));
    }
    std::sort(stored.begin(), stored.end());
    size_t from = 0;
    for (long at : stored) {
        check(same_range(after, in.image, from, static_cast<size_t>(at)),
              "a byte outside the stored tables changed");
        from = std::max(from, static_cast<size_t>(at + SLOT_TABLES_SIZE));
    }
    check(same_range(after, in.image, from, after.size()),
          "a byte outside the stored tables changed");
    file_bytes(dir.file("FONT.ZV"), font_after);
    check(font_after == font, "the font file changed");
    return 0;
}
