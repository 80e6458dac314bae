// Fuzz the command line's round trip: the input patches the demo save (in a folder, or inside a
// disk image of one of the kinds the reader knows), then `zvedit export` writes a slot as JSON
// and as CSV, `import` takes each export back, `diff` compares the save with itself, `check`
// reads it, `set` changes fields the input names (after a --dry-run when it asks), `diff`
// compares the result with the save as it was, `check` reads it and `restore` puts the backup
// back; a store of set or of restore may be struck by a failing call. After every step:
//   - export, import, diff, check and a dry run leave the place byte-identical, and write
//     nothing beside it;
//   - an export is imported back accepted, storing nothing;
//   - the save diffs with itself as the same;
//   - a set ends as its dry run said, stores at most once, changes no byte outside the slot's
//     tables, keeps the save as it was in the backup, adds no finding of check to a record
//     that had none, and changes exactly what its dry run printed and diff then sees;
//   - a refused set (usage, refused values, an empty slot) stores nothing and writes nothing;
//   - a store struck leaves the place as it was (unless the put-back failed too);
//   - restore from the backup gives the place back byte for byte.
// Patches of an image's first bytes (headers, FAT, folders) leave only the reading commands,
// which must then leave the image as it was, whatever they answer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/check_rules.h"
#include "app/cli.h"
#include "app/table_io.h"
#include "fuzz/checks.h"
#include "fuzz/image_seeds.h"
#include "fuzz/roundtrip_input.h"
#include "save/journal.h"
#include "save/medium.h"
#include "save/slots.h"
#include "tests/harness.h"
#include "tests/store_seam.h"
#include "tools/demo_data.h"

namespace {

using fuzzin::Bytes;
using fuzzin::RoundTrip;

// The lines the last command printed on standard error, shown when an invariant breaks.
std::string last_err;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n%s", what, last_err.c_str());
    std::abort();
}

Bytes file_bytes(const std::string& path) {
    Bytes out;
    fuzzin::file_bytes(path, out);
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Where the save's bytes lie in an image of one kind: found once by building the image from
// saves whose bytes spell each offset.
struct SaveMap {
    std::vector<size_t> at;       // the image offset of each save byte
    std::vector<uint8_t> in_save; // 1 where the image holds a save byte
};

const SaveMap& save_map(size_t kind, const Bytes& font) {
    static SaveMap maps[fuzzin::IMAGE_KIND_COUNT];
    SaveMap& m = maps[kind];
    if (!m.at.empty()) return m;
    constexpr int OFFSET_BYTES = 3; // SAVE_FILE_SIZE fits in three
    Bytes zero(SAVE_FILE_SIZE, 0), ones(SAVE_FILE_SIZE, 0xFF);
    const Bytes a = fuzzin::game_image(kind, zero, font, fuzzin::FULL_VOLUME);
    const Bytes b = fuzzin::game_image(kind, ones, font, fuzzin::FULL_VOLUME);
    std::vector<size_t> offset(a.size(), 0);
    for (int part = 0; part < OFFSET_BYTES; ++part) {
        Bytes spelled(SAVE_FILE_SIZE);
        for (size_t i = 0; i < spelled.size(); ++i)
            spelled[i] = static_cast<uint8_t>(i >> (8 * part));
        const Bytes img = fuzzin::game_image(kind, spelled, font, fuzzin::FULL_VOLUME);
        for (size_t k = 0; k < img.size(); ++k)
            offset[k] |= size_t{img[k]} << (8 * part);
    }
    m.at.assign(SAVE_FILE_SIZE, 0);
    m.in_save.assign(a.size(), 0);
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) {
            m.at[offset[k]] = k;
            m.in_save[k] = 1;
        }
    return m;
}

// The place the commands are given: a folder holding the two files, or an image.
struct Place {
    std::string arg;              // PLACE on the command line
    std::string file;             // the file the save is in
    const SaveMap* map = nullptr; // nullptr: the file is the save
};

// The save as the place's file holds it; false when the file's bytes outside the save are not
// those of `image` (an image's headers, FAT, folders and font).
bool save_of(const Place& p, const Bytes& file, const Bytes& image, Bytes* save) {
    if (p.map == nullptr) {
        *save = file;
        return true;
    }
    if (file.size() != image.size()) return false;
    for (size_t k = 0; k < file.size(); ++k)
        if (!p.map->in_save[k] && file[k] != image[k]) return false;
    save->resize(SAVE_FILE_SIZE);
    for (size_t i = 0; i < save->size(); ++i)
        (*save)[i] = file[p.map->at[i]];
    return true;
}

int stores = 0;
std::string backup_path;

int run(const std::vector<std::string>& args, cli::Output* io = nullptr) {
    cli::Output sink;
    cli::Output& out = io == nullptr ? sink : *io;
    const int status = cli::run(args, out);
    last_err = out.err;
    return status;
}

bool same_outside_slot(const Bytes& a, const Bytes& b, int slot) {
    const size_t from = static_cast<size_t>(slot_tables_offset(static_cast<int8_t>(slot)));
    const size_t to = from + SLOT_TABLES_SIZE;
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), from) == 0 &&
           std::memcmp(a.data() + to, b.data() + to, a.size() - to) == 0;
}

// The records with a finding of check in a slot's tables (loaded into tables of their own: a
// command's are freed as it ends).
std::vector<std::pair<tio::Kind, int>> found_records(const Bytes& save, int slot) {
    check(alloc_tables(), "no memory for the tables");
    load_slot_tables(save.data() + slot_tables_offset(static_cast<int8_t>(slot)));
    std::vector<std::pair<tio::Kind, int>> out;
    for (const tio::Finding& f : tio::check_slot())
        out.emplace_back(f.kind, f.index);
    free_tables();
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines = fuzzin::lines_of(text);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The scratch folders: the place, the place as it was before a set (for diff), the exports.
struct Scratch {
    zvtest::ScratchDir here, before, out;
};

// Writes the place's files; the place and the bytes its file holds.
Place put_place(const zvtest::ScratchDir& dir, const RoundTrip& in, const Bytes& save,
                const Bytes& font, Bytes* file) {
    Place p;
    if (in.image_kind < 0) {
        p.arg = dir.path();
        p.file = dir.file("SAVEDATA.ZV");
        zvtest::write_file(dir.file("FONT.ZV"), font);
        *file = save;
    } else {
        const size_t kind = static_cast<size_t>(in.image_kind);
        p.arg = p.file = dir.file(std::string("game.") + fuzzin::image_kind_name(kind));
        p.map = &save_map(kind, font);
        *file = fuzzin::game_image(kind, save, font, fuzzin::FULL_VOLUME);
        for (const fuzzin::Patch& patch : in.image_patches)
            (*file)[patch.offset % std::min(file->size(), fuzzin::IMAGE_HEAD)] = patch.value;
    }
    zvtest::write_file(p.file, *file);
    return p;
}

size_t entries(const zvtest::ScratchDir& dir) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(dir.path(), ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

void clear_folder(const zvtest::ScratchDir& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir.path(), ec))
        std::filesystem::remove(e.path(), ec);
}

// The exports of the slot: JSON of set's table (of every table when the input asks for every
// slot), and CSV of set's table; the files written (none when the slot cannot be read).
std::vector<std::string> export_slot(const Place& p, const RoundTrip& in, const Scratch& s) {
    const std::string slot = std::to_string(in.slot);
    std::vector<std::string> files;
    const std::string json = s.out.file("slot.json");
    std::vector<std::string> json_args = {"export", p.arg, "--slot", slot, "-o", json};
    if (!in.every_slot) json_args.insert(json_args.end(), {"--table", tio::table_name(in.table)});
    int status = run(json_args);
    check(status == cli::CLI_DONE || status == cli::CLI_SLOT_EMPTY ||
              status == cli::CLI_SAVE_UNUSABLE,
          "export failed unexpectedly");
    check(exists(json) == (status == cli::CLI_DONE), "export's status and its file disagree");
    if (status != cli::CLI_DONE) return files;
    files.push_back(json);
    const std::string csv = s.out.file("table.csv");
    std::vector<std::string> args = {
        "export", p.arg, "--slot", slot, "--table", tio::table_name(in.table), "-o", csv};
    if (in.shift_jis) args.insert(args.end(), {"--encoding", "shift_jis"});
    status = run(args);
    check(status == cli::CLI_DONE || (in.shift_jis && status == cli::CLI_OUTPUT_FAILED),
          "a CSV export failed");
    check(exists(csv) == (status == cli::CLI_DONE), "export's status and its file disagree");
    if (status == cli::CLI_DONE) files.push_back(csv);
    return files;
}

bool is_csv(const std::string& file) {
    return file.size() > 4 && file.compare(file.size() - 4, 4, ".csv") == 0;
}

// Import of the JSON (every table), then of the CSV: accepted, nothing stored. The CSV is read
// in the encoding it was written in; JSON is always UTF-8.
void import_exports(const Place& p, const RoundTrip& in, const std::vector<std::string>& files) {
    const std::vector<std::string> head = {"import", p.arg, "--slot", std::to_string(in.slot),
                                           "--no-backup"};
    std::vector<std::string> json = head, csvs = head;
    if (in.shift_jis) csvs.insert(csvs.end(), {"--encoding", "shift_jis"});
    json.push_back("--");
    csvs.push_back("--");
    for (const std::string& f : files)
        (is_csv(f) ? csvs : json).push_back(f);
    check(run(json) == cli::CLI_DONE, "the JSON export was not imported back");
    if (csvs.back() != "--")
        check(run(csvs) == cli::CLI_DONE, "the CSV exports were not imported back");
    check(stores == 0, "importing an export stored");
}

// diff with itself and check, of the slot (or of every slot when the input asks): nothing
// differs, and check finds or not.
void read_commands(const Place& p, const RoundTrip& in, bool usable) {
    std::vector<std::string> slot = {"--slot", std::to_string(in.slot)};
    if (in.every_slot) slot.clear();
    std::vector<std::string> diff = {"diff", p.arg, p.arg}, check_args = {"check", p.arg};
    diff.insert(diff.end(), slot.begin(), slot.end());
    check_args.insert(check_args.end(), slot.begin(), slot.end());
    cli::Output io;
    int status = run(diff, &io);
    if (usable)
        check((status == cli::CLI_DONE && io.out.empty()) || status == cli::CLI_SLOT_EMPTY,
              "the save differs from itself");
    status = run(check_args);
    if (usable)
        check(status == cli::CLI_DONE || status == cli::CLI_FOUND || status == cli::CLI_SLOT_EMPTY,
              "check failed");
    check(stores == 0, "a reading command stored");
}

// The set command's words for the input.
std::vector<std::string> set_args(const Place& p, const RoundTrip& in) {
    std::vector<std::string> args = {"set", p.arg, "--slot", std::to_string(in.slot),
                                     tio::table_name(in.table)};
    args.insert(args.end(), in.assignments.begin(), in.assignments.end());
    if (!in.conditions.empty()) {
        args.push_back("--where");
        args.insert(args.end(), in.conditions.begin(), in.conditions.end());
    }
    return args;
}

bool refused(int status) {
    return status == cli::CLI_USAGE || status == cli::CLI_REFUSED || status == cli::CLI_SLOT_EMPTY;
}

void strike(const RoundTrip& in) {
    zvtest::install_seam(in.strike_at > 0 ? zvtest::strike_at(in.strike_at) : zvtest::SeamPlan{});
    store_calls.fsync = [](int) { return 0; }; // durability is not what is fuzzed here
}

// After a store that failed: the place as it was, unless the put-back failed too (its journal
// then puts it back at the next start, which fuzz_program and fuzz_journal check).
void failed_store_left(const Bytes& file, const Bytes& was) {
    if (store_failure != StoreFailure::rollback_failed)
        check(file == was, "a store that failed changed the place");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch s;
    static const Bytes base = demo::make_save();
    static const Bytes font = demo::make_font();
    static RoundTrip in;
    fuzzin::decode_roundtrip(data, size, base, &in);
    clear_folder(s.here);
    clear_folder(s.before);
    clear_folder(s.out);
    stores = 0;
    backup_path.clear();
    save_store_observer = [](int8_t) {
        ++stores;
        backup_path = save_medium().backup_path;
    };
    Bytes image, file;
    const Place p = put_place(s.here, in, in.save, font, &image);
    const bool usable = in.image_patches.empty();
    const size_t files_there = entries(s.here); // the place's own, and nothing written beside

    // The reading commands.
    const std::vector<std::string> exports = export_slot(p, in, s);
    if (usable && !exports.empty()) import_exports(p, in, exports);
    read_commands(p, in, usable);
    file = file_bytes(p.file);
    check(file == image && entries(s.here) == files_there, "a reading command changed the place");
    if (!usable) {
        save_store_observer = nullptr;
        return 0;
    }

    // set, after its dry run.
    Bytes save;
    check(save_of(p, file, image, &save), "the place's file lost its save");
    std::vector<std::string> args = set_args(p, in);
    cli::Output dry;
    int dry_status = cli::CLI_DONE;
    if (in.dry_run) {
        std::vector<std::string> a = args;
        a.push_back("--dry-run");
        dry_status = run(a, &dry);
        check(dry_status == cli::CLI_DONE || refused(dry_status), "a dry run failed");
        check(stores == 0 && file_bytes(p.file) == image && entries(s.here) == files_there,
              "a dry run stored");
    }
    strike(in.strike_restore ? RoundTrip{} : in);
    cli::Output io;
    const int status = run(args, &io);
    zvtest::remove_seam();
    file = file_bytes(p.file);
    Bytes after;
    check(save_of(p, file, image, &after), "set changed a byte of the image outside the save");
    check(stores <= 1, "set stored more than once");
    check(!in.dry_run || status == dry_status || status == cli::CLI_STORE_FAILED,
          "set did not end as its dry run");
    if (status == cli::CLI_STORE_FAILED) {
        // The backup it made first may stay: it holds the save as it is.
        check(in.strike_at > 0 && !in.strike_restore, "a store failed unstruck");
        failed_store_left(file, image);
        save_store_observer = nullptr;
        return 0;
    }
    if (refused(status)) {
        check(stores == 0 && file == image, "a refused set stored");
    } else {
        check(status == cli::CLI_DONE, "set failed unexpectedly");
        check(same_outside_slot(after, save, in.slot), "set changed a byte outside its slot");
        check(stores == 1 || after == save, "set changed the save without a store");
        std::vector<std::pair<tio::Kind, int>> was = found_records(save, in.slot);
        std::vector<std::pair<tio::Kind, int>> now = found_records(after, in.slot);
        check(std::includes(was.begin(), was.end(), now.begin(), now.end()),
              "set gave a clean record a value the screens cannot give");
    }
    if (stores == 0) {
        check(entries(s.here) == files_there, "a set without a store wrote beside the save");
        save_store_observer = nullptr;
        return 0;
    }
    check(file_bytes(backup_path) == save, "the backup is not the save as it was");
    // What the set changed, as diff tells it against the place as it was.
    Bytes before_file;
    const Place before = put_place(s.before, in, save, font, &before_file);
    cli::Output diff;
    const int diff_status =
        run({"diff", before.arg, p.arg, "--slot", std::to_string(in.slot)}, &diff);
    check(diff_status == (after == save ? cli::CLI_DONE : cli::CLI_DIFFERENT),
          "diff does not see what set changed");
    if (in.dry_run)
        check(sorted_lines(dry.out) == sorted_lines(diff.out), "the dry run and diff disagree");
    int found = run({"check", p.arg, "--slot", std::to_string(in.slot)});
    check(found == cli::CLI_DONE || found == cli::CLI_FOUND, "check after set failed");

    // restore from the backup: the place as it was.
    check(run({"restore", p.arg, "--dry-run"}) == cli::CLI_DONE, "restore's dry run failed");
    check(file_bytes(p.file) == file, "restore's dry run stored");
    stores = 0;
    strike(in.strike_restore ? in : RoundTrip{});
    const int restored = run({"restore", p.arg, "--no-backup"});
    zvtest::remove_seam();
    const Bytes back = file_bytes(p.file);
    if (restored == cli::CLI_STORE_FAILED) {
        check(in.strike_at > 0 && in.strike_restore, "a restore failed unstruck");
        failed_store_left(back, file);
    } else {
        check(restored == cli::CLI_DONE, "restore failed");
        check(back == image, "restore did not give the place back");
    }
    save_store_observer = nullptr;
    return 0;
}
