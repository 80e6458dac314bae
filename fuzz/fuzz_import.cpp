// Fuzz the importers: the input is one file given to `zvedit import` (CSV or JSON, told apart
// by content) for the slot with twelve generals. After every run: a refused import left the
// save byte-identical and stored nothing; an accepted one stored at most once, changed no
// byte outside that slot's tables, and importing the same file again changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli.h"
#include "fuzz/file_bytes.h"
#include "save/slots.h"
#include "tests/harness.h"
#include "tools/demo_data.h"

namespace {

constexpr int SLOT = demo::SLOT_FEW;
int stores = 0;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

int import_file(const std::string& folder, const std::string& file) {
    cli::Output io;
    // No backup: each run is a session of its own, and the journal is what is fuzzed.
    return cli::run({"import", folder, "--slot", std::to_string(SLOT), "--no-backup", file}, io);
}

bool same_outside_slot(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t from = static_cast<size_t>(slot_tables_offset(SLOT));
    size_t to = from + SLOT_TABLES_SIZE;
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), from) == 0 &&
           std::memcmp(a.data() + to, b.data() + to, a.size() - to) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvtest::ScratchDir dir;
    static const std::vector<uint8_t> base = demo::make_save();
    static bool save_as_base = false;
    const std::string save_path = dir.file("SAVEDATA.ZV");
    const std::string input = dir.file("input");
    if (!save_as_base) zvtest::write_file(save_path, base);
    save_as_base = true;
    zvtest::write_file(input, std::vector<uint8_t>(data, data + size));

    stores = 0;
    save_store_observer = [](int8_t) { ++stores; };
    int status = import_file(dir.path(), input);
    static std::vector<uint8_t> after;
    fuzzin::file_bytes(save_path, after);
    if (status != cli::CLI_DONE) {
        check(stores == 0, "a refused import stored");
        check(after == base, "a refused import changed the save");
    } else {
        check(stores <= 1, "an import stored more than once");
        check(same_outside_slot(after, base), "an import changed a byte outside its slot");
        check(stores == 1 || after == base, "an import without a store changed the save");
        stores = 0;
        check(import_file(dir.path(), input) == cli::CLI_DONE, "the same import failed again");
        check(stores == 0, "the same import stored again");
    }
    save_store_observer = nullptr;
    save_as_base = after == base;
    return 0;
}
