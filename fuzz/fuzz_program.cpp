// Fuzz the whole program: the input becomes a patched save file and a key script. After every
// run: the file changed only inside the slot tables of slots that were stored, a run without
// "y" left it byte-identical, and each store wrote exactly the tables in memory.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "save/slots.h"
#include "tests/harness.h"
#include "tools/demo_data.h"

namespace {

// Keys the fuzzer types: every key some screen uses, with and without modifiers.
const char* const alphabet[] = {
    "Up",    "Down",   "Left",     "Right",    "RollUp",  "RollDown", "Return", "Esc",
    "Space", "S-Right", "C-Right", "CS-Left", "G-Right", "GS-Right", "S-Left", "CG-Right",
    "0",     "1",      "2",        "3",        "4",       "5",        "7",      "9",
    "y",     "n",      "Y",        "N",        "x",       "Esc",      "Esc",    "Return",
};
constexpr size_t MAX_KEYS = 1500;

struct Store {
    int8_t slot;
    bool tables_match;
};
std::vector<Store> stores;
std::string save_path;

std::vector<uint8_t> memory_tables() {
    std::vector<uint8_t> out;
    auto add = [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); };
    add(c1, CITY_COUNT * C1_SIZE);
    add(c2, CITY_COUNT * C2_SIZE);
    add(bs, RULER_COUNT * BS_SIZE);
    add(b1, GENERAL_COUNT * B1_SIZE);
    add(b2, GENERAL_COUNT * B2_SIZE);
    add(b3, GENERAL_COUNT * B3_SIZE);
    for (uint16_t owner : item_bn) {
        out.push_back(static_cast<uint8_t>(owner));
        out.push_back(static_cast<uint8_t>(owner >> 8));
    }
    return out;
}

void after_store(int8_t slot) {
    std::vector<uint8_t> file = zvtest::read_file(save_path);
    std::vector<uint8_t> mem = memory_tables();
    long at = slot_tables_offset(slot);
    bool match = file.size() >= static_cast<size_t>(at) + mem.size() &&
                 std::equal(mem.begin(), mem.end(), file.begin() + at);
    stores.push_back({slot, match});
}

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvtest::ScratchDir dir;
    static const std::vector<uint8_t> base = demo::make_save();
    static const std::vector<uint8_t> font = demo::make_font();
    save_path = dir.file("SAVEDATA.ZV");

    // Input: a patch count, that many (offset: 3 bytes, value) patches, then one byte a key.
    std::vector<uint8_t> image = base;
    size_t pos = 0;
    size_t patches = size > 0 ? data[pos++] : 0;
    for (size_t i = 0; i < patches && pos + 4 <= size; ++i, pos += 4) {
        size_t offset = (data[pos] | data[pos + 1] << 8 | data[pos + 2] << 16) % image.size();
        image[offset] = data[pos + 3];
    }
    std::string script;
    bool said_yes = false;
    for (size_t n = 0; pos < size && n < MAX_KEYS; ++pos, ++n) {
        const char* key = alphabet[data[pos] % std::size(alphabet)];
        said_yes |= key[0] == 'y' || key[0] == 'Y';
        script += key;
        script += ' ';
    }
    zvtest::write_file(save_path, image);
    zvtest::write_file(dir.file("FONT.ZV"), font);

    stores.clear();
    save_store_observer = after_store;
    zvtest::RunResult r = zvtest::run_zvedit(dir.path(), script, false);
    save_store_observer = nullptr;

    std::vector<uint8_t> after = zvtest::read_file(save_path);
    check(after.size() == image.size(), "the file's size changed");
    if (!said_yes) check(after == image, "a run without a store changed the file");
    std::vector<bool> may_change(image.size(), false);
    for (const Store& s : stores) {
        check(s.tables_match, "a store did not write the tables in memory");
        long at = slot_tables_offset(s.slot);
        for (long i = 0; i < SLOT_TABLES_SIZE; ++i) may_change[static_cast<size_t>(at + i)] = true;
    }
    for (size_t i = 0; i < image.size(); ++i)
        if (!may_change[i]) check(after[i] == image[i], "a byte outside the stored tables changed");
    check(r.status == EXIT_NORMAL || r.status == EXIT_SCRIPT_ENDED, "unexpected exit status");
    return 0;
}
