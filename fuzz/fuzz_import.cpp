// Fuzz the importers: the input is one file given to `zvedit import` (CSV or JSON, told apart
// by content) for the slot with twelve generals. After every run: a refused import left the
// save byte-identical and stored nothing; an accepted one stored at most once, changed no
// byte outside that slot's tables, and importing the same file again changes nothing and is
// accepted (or refused only for a linked name that showed the link as it was before the first).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli.h"
#include "fuzz/checks.h"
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

int import_file(const std::string& folder, const std::string& file, cli::Output& io) {
    // No backup: each run is a session of its own, and the journal is what is fuzzed.
    return cli::run({"import", folder, "--slot", std::to_string(SLOT), "--no-backup", file}, io);
}

// A linked name may show the link as it was or as the record changes it; once stored, a name
// that showed the old link no longer does, and the same file is refused for it alone. True
// when every line of the second import's refusal that the first did not print is such a name
// (the notes of both are the same), and there is one.
bool refused_for_old_names(const std::string& first_err, const std::string& again_err) {
    const std::vector<std::string> first = fuzzin::lines_of(first_err);
    const std::string closing = "zvedit import: nothing was stored";
    const std::string stale = "_name: cannot be changed (";
    size_t names = 0;
    for (const std::string& line : fuzzin::lines_of(again_err)) {
        if (line == closing || std::find(first.begin(), first.end(), line) != first.end()) continue;
        if (line.find(stale) == std::string::npos) return false;
        ++names;
    }
    return names > 0;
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
    cli::Output io;
    int status = import_file(dir.path(), input, io);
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
        cli::Output again;
        const int again_status = import_file(dir.path(), input, again);
        check(again_status == cli::CLI_DONE ||
                  (again_status == cli::CLI_REFUSED && refused_for_old_names(io.err, again.err)),
              "the same import failed again");
        check(stores == 0, "the same import stored again");
    }
    save_store_observer = nullptr;
    save_as_base = after == base;
    return 0;
}
