#include "app/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <strings.h>
#include <sys/stat.h>

#include "app/csv.h"
#include "app/import_check.h"
#include "app/import_files.h"
#include "app/place_advice.h"
#include "app/save_open.h"
#include "app/table_io.h"
#include "app/text_codec.h"
#include "console/platform.h"
#include "save/journal.h"
#include "save/place.h"
#include "save/slots.h"

namespace cli {

namespace {

using tio::Column;
using tio::Kind;

constexpr int PROBLEMS_SHOWN = 20;
constexpr int JSON_INDENT = 2;
constexpr const char* FONT_FILE_NAME = "FONT.ZV";

enum class Format { csv, json };
enum class Encoding { utf8, shift_jis };

// A failure: the line to print and the exit status.
struct Failure {
    int status = CLI_DONE;
    std::string line;
};

// The options of all three commands; each command takes the ones its help names.
struct Options {
    std::vector<std::string> positional;
    size_t before_dashes = SIZE_MAX; // positional operands before a "--", when one was given
    bool no_backup = false;
    std::vector<int> slots;
    std::optional<Kind> table;
    std::optional<Format> format;
    Encoding encoding = Encoding::utf8;
    std::string output;
    bool help = false;
};

constexpr const char* EXPORT_HELP =
    "usage: zvedit export [PLACE [PATH-IN-IMAGE]] --slot N\n"
    "                     [--table cities|rulers|generals|items] [--format csv|json]\n"
    "                     [--encoding utf-8|shift_jis] [-o FILE]\n"
    "Writes the records of slot N (0 to 9) of the save. PLACE is where SAVEDATA.ZV is, as for\n"
    "zvedit itself: a folder (the current one when left out) or a disk image, with the folder\n"
    "inside it when more than one holds the files. CSV holds one table and needs --table; JSON\n"
    "holds the table named, or all four. The format is taken from FILE's ending (.json) when\n"
    "--format is not given, and is CSV otherwise. CSV is UTF-8 with a byte-order mark, or\n"
    "Shift-JIS with --encoding shift_jis. Output goes to FILE, or to standard output.\n";
constexpr const char* IMPORT_HELP =
    "usage: zvedit import [PLACE] --slot N [--encoding utf-8|shift_jis] [--no-backup] FILE...\n"
    "       zvedit import PLACE [PATH-IN-IMAGE] --slot N [options] -- FILE...\n"
    "Reads records from CSV or JSON files as export writes them (told apart by content) and\n"
    "changes slot N of the save where their values differ. Without \"--\", the first argument\n"
    "is the PLACE when it is a folder; a disk image is given before \"--\". Each changed\n"
    "value must be one the edit screens could give; anything else lists every problem and\n"
    "stores nothing. On success the slot is stored once, as the store prompt's \"y\" stores\n"
    "it: journaled, after a backup of the save unless --no-backup is given.\n";
constexpr const char* DIFF_HELP =
    "usage: zvedit diff A B [--slot N [--slot M]]\n"
    "Prints every value that differs between slot N of the save at A and slot M (or N) of\n"
    "the save at B (each a folder or a disk image), as \"generals 12 (name) war: 80 -> 95\";\n"
    "without --slot, every slot saved at either, each line after its \"slot N: \". Exit\n"
    "status 0 when they are the same, 1 when they differ.\n";

Failure usage(const std::string& command, const std::string& problem) {
    return {CLI_USAGE,
            "zvedit " + command + ": " + problem + " (see zvedit " + command + " --help)"};
}

bool parse_slot(const std::string& text, int* slot) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
    *slot = text[0] - '0';
    return true;
}

// The options that take a value, given as "--name VALUE" or "--name=VALUE".
constexpr const char* VALUE_OPTIONS[] = {"--slot", "--table", "--format", "--encoding", "-o"};

// Sets an option from its value, or says what is wrong with it in *problem.
void set_option(const std::string& name, const std::string& v, Options* o, std::string* problem) {
    int slot = 0;
    Kind kind{};
    if (name == "--slot") {
        if (!parse_slot(v, &slot)) *problem = "the slot must be 0 to 9, not '" + v + "'";
        o->slots.push_back(slot);
    } else if (name == "--table") {
        if (!tio::kind_named(v, &kind))
            *problem = "no table '" + v + "': cities, rulers, generals or items";
        o->table = kind;
    } else if (name == "--format") {
        if (v != "csv" && v != "json") *problem = "the format must be csv or json, not '" + v + "'";
        o->format = v == "csv" ? Format::csv : Format::json;
    } else if (name == "--encoding") {
        if (v != "utf-8" && v != "shift_jis")
            *problem = "the encoding must be utf-8 or shift_jis, not '" + v + "'";
        o->encoding = v == "utf-8" ? Encoding::utf8 : Encoding::shift_jis;
    } else {
        o->output = v;
    }
}

// The option that takes a value named by args[i], and its value (which may be args[i + 1]);
// nullptr when args[i] names none.
const char* value_option(const std::vector<std::string>& args, size_t& i, std::string* value,
                         bool* missing) {
    const std::string& a = args[i];
    for (const char* name : VALUE_OPTIONS) {
        std::string with_value = std::string(name) + "=";
        if (a.rfind(with_value, 0) == 0) {
            *value = a.substr(with_value.size());
            return name;
        }
        if (a != name) continue;
        *missing = i + 1 >= args.size();
        if (!*missing) *value = args[++i];
        return name;
    }
    return nullptr;
}

// Reads the options of one command line; false with the usage failure.
bool parse_options(const std::vector<std::string>& args, Options* o, Failure* f) {
    const std::string& command = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value, problem;
        bool missing = false;
        if (a == "--help" || a == "-h") {
            o->help = true;
        } else if (a == "--no-backup") {
            o->no_backup = true;
        } else if (a == "--") {
            o->before_dashes = o->positional.size();
            o->positional.insert(o->positional.end(), args.begin() + static_cast<long>(i) + 1,
                                 args.end());
            return true;
        } else if (const char* name = value_option(args, i, &value, &missing)) {
            if (missing)
                problem = a + " needs a value";
            else
                set_option(name, value, o, &problem);
        } else if (a.size() > 1 && a[0] == '-') {
            problem = "unknown option " + a;
        } else {
            o->positional.push_back(a);
        }
        if (!problem.empty()) {
            *f = usage(command, problem);
            return false;
        }
    }
    return true;
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The save's name in messages: in its folder, or where it is inside a disk image.
std::string save_name(const Place& place) {
    return (place.in_image ? place.where : place.folder) + "/" + save_file;
}

// The lines a place or medium gave, without the blank line the screens print before them.
std::string trimmed(const std::string& lines) {
    size_t from = lines.find_first_not_of('\n');
    size_t to = lines.find_last_not_of('\n');
    return from == std::string::npos ? std::string() : lines.substr(from, to - from + 1);
}

Failure open_failure(const Place& place, const SaveOpening& r) {
    std::string name = save_name(place);
    switch (r.fault) {
    case SaveOpenFault::cannot_open:
        return {CLI_SAVE_UNUSABLE,
                name + " cannot be opened (missing, unreadable, or not a plain file)"};
    case SaveOpenFault::in_use:
        return {CLI_SAVE_UNUSABLE,
                name + " is in use by another editor; nothing was written to it"};
    case SaveOpenFault::medium:
        return {CLI_SAVE_UNUSABLE, trimmed(r.error)};
    case SaveOpenFault::too_short:
        return {CLI_SAVE_UNUSABLE,
                name + " is " + std::to_string(r.size) + " bytes long, but a save file needs " +
                    std::to_string(SAVE_FILE_SIZE) + " bytes; nothing was written to it"};
    case SaveOpenFault::none:
        break;
    }
    return {};
}

bool slot_saved(int slot) {
    uint8_t year[U16_SIZE] = {};
    long at = FILE_HEAD_SIZE + SLOT_SIZE * slot + SUMMARY_YEAR;
    return std::fseek(save, at, SEEK_SET) == 0 && std::fread(year, sizeof year, 1, save) == 1 &&
           get_u16(year) != 0;
}

// Where a command finds the save: a folder or a disk image, as the screens take it.
struct PlaceArg {
    const char* place = nullptr;         // nullptr: the current folder
    const char* path_in_image = nullptr; // the folder inside an image
};

// The tables and the save file of one command, given back on every way out.
class Session {
  public:
    Session() { tables_ok_ = alloc_tables(); }
    ~Session() {
        close_save();
        free_tables();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the place's save as the screens do; it stays open until the next open.
    bool open(const PlaceArg& where, Failure* f) {
        close_save();
        std::string error;
        if (!tables_ok_) {
            *f = {CLI_SAVE_UNUSABLE, "zvedit: not enough memory for the tables"};
            return false;
        }
        if (!find_named_place(where.place, where.path_in_image, &place_, &error)) {
            *f = {CLI_SAVE_UNUSABLE, trimmed(error)};
            return false;
        }
        use_place(place_);
        SaveOpening r = open_save_file();
        if (r.fault != SaveOpenFault::none) *f = open_failure(place_, r);
        return r.fault == SaveOpenFault::none;
    }

    // Loads a slot of the open save, which must have been saved.
    bool read(int slot, Failure* f) {
        if (!slot_saved(slot)) {
            *f = {CLI_SLOT_EMPTY,
                  save_name(place_) + ": slot " + std::to_string(slot) + " was never saved"};
            return false;
        }
        if (!read_data(static_cast<int8_t>(slot))) {
            *f = {CLI_SAVE_UNUSABLE,
                  save_name(place_) + ": slot " + std::to_string(slot) + " cannot be read whole"};
            return false;
        }
        return true;
    }

    bool load(const PlaceArg& where, int slot, Failure* f) {
        return open(where, f) && read(slot, f);
    }
    const Place& place() const { return place_; }

  private:
    bool tables_ok_ = false;
    Place place_;
};

// ---- export ----

std::vector<std::string> record_cells(Kind kind, int index) {
    std::vector<std::string> cells;
    for (const Column& c : tio::columns(kind))
        cells.push_back(tio::cell_text(c, index));
    return cells;
}

std::string csv_table(Kind kind) {
    std::string out;
    std::vector<std::string> header;
    for (const Column& c : tio::columns(kind))
        header.push_back(c.name);
    csv::append_record(out, header);
    for (int index : tio::listed_records(kind))
        csv::append_record(out, record_cells(kind, index));
    return out;
}

nlohmann::ordered_json json_cell(const Column& c, const std::string& text) {
    switch (tio::cell_type(c)) {
    case tio::CellType::number:
        return std::stoull(text);
    case tio::CellType::link:
        if (text.empty()) return nullptr;
        return std::stoull(text);
    case tio::CellType::names: {
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(tio::NAME_SEPARATOR, at);
            if (end == std::string::npos) end = text.size();
            names.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return names;
    }
    case tio::CellType::text:
        break;
    }
    return text;
}

nlohmann::ordered_json json_table(Kind kind) {
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (int index : tio::listed_records(kind)) {
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        for (const Column& c : tio::columns(kind))
            record[c.name] = json_cell(c, tio::cell_text(c, index));
        records.push_back(std::move(record));
    }
    return records;
}

std::string json_text(const std::optional<Kind>& table) {
    nlohmann::ordered_json slot = nlohmann::ordered_json::object();
    for (Kind k : tio::KINDS)
        if (!table || *table == k) slot[tio::table_name(k)] = json_table(k);
    return slot.dump(JSON_INDENT, ' ', false, nlohmann::ordered_json::error_handler_t::strict) +
           "\n";
}

bool same_file(const std::string& path, const char* dos_name) {
    struct stat a {};
    struct stat b {};
    return stat(path.c_str(), &a) == 0 && dos_stat(dos_name, &b) && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// An output over the save or the font (under any name, or under their names in any folder,
// as DOS would match them), or over the disk image they are in, would destroy what it was
// exported from.
bool names_game_file(const std::string& path, const Place& place) {
    std::string base = std::filesystem::path(path).filename().string();
    for (const char* name : {static_cast<const char*>(save_file), FONT_FILE_NAME})
        if (strcasecmp(base.c_str(), name) == 0 || (!place.in_image && same_file(path, name)))
            return true;
    struct stat out {};
    struct stat image {};
    return place.in_image && stat(path.c_str(), &out) == 0 &&
           stat(place.image.c_str(), &image) == 0 && out.st_dev == image.st_dev &&
           out.st_ino == image.st_ino;
}

bool write_output(const std::string& path, const std::string& bytes, Failure* f) {
    FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    int err = errno;
    if (out != nullptr && std::fclose(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) *f = {CLI_OUTPUT_FAILED, path + ": cannot be written: " + std::strerror(err)};
    return ok;
}

Format export_format(const Options& o) {
    if (o.format) return *o.format;
    auto ends_with = [&](const char* tail) {
        size_t n = std::strlen(tail);
        return o.output.size() >= n && o.output.compare(o.output.size() - n, n, tail) == 0;
    };
    return ends_with(".json") ? Format::json : Format::csv;
}

int run_export(const Options& o, Output& io) {
    Failure f;
    if (o.slots.size() != 1) f = usage("export", "give one --slot");
    if (o.positional.size() > 2) f = usage("export", "PLACE and a path inside an image at most");
    Format format = export_format(o);
    if (format == Format::csv && !o.table) f = usage("export", "CSV holds one table: give --table");
    if (format == Format::json && o.encoding == Encoding::shift_jis)
        f = usage("export", "JSON is always UTF-8: --encoding shift_jis is for CSV");
    if (o.no_backup) f = usage("export", "--no-backup belongs to import");
    if (f.status != CLI_DONE) {
        io.err += f.line + "\n";
        return f.status;
    }
    PlaceArg where;
    if (!o.positional.empty()) where.place = o.positional[0].c_str();
    if (o.positional.size() > 1) where.path_in_image = o.positional[1].c_str();
    std::string text;
    {
        Session session;
        if (!session.load(where, o.slots[0], &f)) {
            io.err += f.line + "\n";
            return f.status;
        }
        if (!o.output.empty() && names_game_file(o.output, session.place())) {
            io.err += o.output + ": names a file of the game; nothing was written\n";
            return CLI_OUTPUT_FAILED;
        }
        text = format == Format::json ? json_text(o.table) : csv_table(*o.table);
    }
    if (format == Format::csv && o.encoding == Encoding::shift_jis) {
        std::string sjis;
        size_t bad = 0;
        if (!tio::utf8_to_shift_jis(text, &sjis, &bad)) {
            io.err += "zvedit export: a character has no Shift-JIS form; nothing was written\n";
            return CLI_OUTPUT_FAILED;
        }
        text = std::move(sjis);
    } else if (format == Format::csv) {
        text = std::string(csv::BOM) + text;
    }
    if (o.output.empty()) {
        io.out += text;
        return CLI_DONE;
    }
    if (!write_output(o.output, text, &f)) {
        io.err += f.line + "\n";
        return f.status;
    }
    return CLI_DONE;
}

// ---- import ----

void report_problems(const std::vector<tio::Problem>& problems, Output& io) {
    for (size_t i = 0; i < problems.size() && i < PROBLEMS_SHOWN; ++i)
        io.err += problems[i].where + ": " + problems[i].message + "\n";
    if (problems.size() > PROBLEMS_SHOWN)
        io.err +=
            "... and " + std::to_string(problems.size() - PROBLEMS_SHOWN) + " more problems\n";
    io.err += "zvedit import: nothing was stored\n";
}

// The message of a store that did not go through, as the store prompt tells it.
std::string store_failure_text() {
    switch (store_failure) {
    case StoreFailure::backup:
        return "the backup could not be written; nothing was stored";
    case StoreFailure::rollback_failed:
        return "the store failed and the save could not be put back; the journal beside it "
               "puts it back at the next start";
    case StoreFailure::none:
    case StoreFailure::not_stored:
        break;
    }
    return "the store failed; the save is as it was";
}

// Import's operands: PLACE [PATH-IN-IMAGE] before a "--" and the files after it; without
// "--", a first operand that is a folder is the PLACE and the rest are files.
bool import_operands(const Options& o, PlaceArg* where, std::vector<std::string>* files) {
    const std::vector<std::string>& ops = o.positional;
    size_t first_file = 0;
    if (o.before_dashes != SIZE_MAX) {
        if (o.before_dashes > 2) return false;
        first_file = o.before_dashes;
    } else if (!ops.empty() && is_folder(ops[0])) {
        first_file = 1;
    }
    if (first_file > 0) where->place = ops[0].c_str();
    if (first_file > 1) where->path_in_image = ops[1].c_str();
    files->assign(ops.begin() + static_cast<long>(first_file), ops.end());
    return true;
}

int run_import(const Options& o, Output& io) {
    Failure f;
    PlaceArg where;
    std::vector<std::string> files;
    if (!import_operands(o, &where, &files))
        f = usage("import", "PLACE and a path inside an image at most before --");
    if (o.slots.size() != 1) f = usage("import", "give one --slot");
    if (files.empty()) f = usage("import", "give the files to import");
    if (o.table || o.format || !o.output.empty())
        f = usage("import", "--table, --format and -o belong to export");
    if (f.status != CLI_DONE) {
        io.err += f.line + "\n";
        return f.status;
    }
    Session session;
    if (!session.load(where, o.slots[0], &f)) {
        io.err += f.line + "\n";
        return f.status;
    }
    tio::Importer importer;
    for (const std::string& file : files) {
        InputFailure failure;
        if (!import_file(file, o.encoding == Encoding::shift_jis, importer, &failure)) {
            io.err += failure.line + "\nzvedit import: nothing was stored\n";
            return failure.status;
        }
    }
    if (!importer.problems().empty()) {
        report_problems(importer.problems(), io);
        return CLI_REFUSED;
    }
    store_backup = !o.no_backup;
    if (importer.any_change() && !write_save(static_cast<int8_t>(o.slots[0]))) {
        io.err += save_name(session.place()) + ": " + store_failure_text() + "\n";
        return CLI_STORE_FAILED;
    }
    io.out += tio::change_summary(importer) + "\n";
    return CLI_DONE;
}

// ---- diff ----

struct SlotRecords {
    // Per table: each listed record's number, label and cells.
    struct Record {
        std::string label;
        std::vector<std::string> cells;
    };
    std::map<int, Record> tables[tio::KIND_COUNT];
};

SlotRecords slot_records() {
    SlotRecords s;
    for (Kind k : tio::KINDS)
        for (int index : tio::listed_records(k))
            s.tables[static_cast<int>(k)][index + 1] = {tio::record_label(k, index),
                                                        record_cells(k, index)};
    return s;
}

std::string record_head(Kind k, int number, const std::string& label) {
    return std::string(tio::table_name(k)) + " " + std::to_string(number) + " (" + label + ")";
}

// The lines of every difference, table by table in record order.
std::string differences(const SlotRecords& a, const SlotRecords& b) {
    std::string out;
    for (Kind k : tio::KINDS) {
        const auto& ta = a.tables[static_cast<int>(k)];
        const auto& tb = b.tables[static_cast<int>(k)];
        std::set<int> numbers;
        for (const auto& [n, r] : ta)
            numbers.insert(n);
        for (const auto& [n, r] : tb)
            numbers.insert(n);
        std::span<const Column> cols = tio::columns(k);
        for (int n : numbers) {
            auto ia = ta.find(n), ib = tb.find(n);
            if (ib == tb.end()) {
                out += record_head(k, n, ia->second.label) + " only in A\n";
                continue;
            }
            if (ia == ta.end()) {
                out += record_head(k, n, ib->second.label) + " only in B\n";
                continue;
            }
            for (size_t c = 0; c < cols.size(); ++c)
                if (ia->second.cells[c] != ib->second.cells[c])
                    out += record_head(k, n, ia->second.label) + " " + cols[c].name + ": " +
                           ia->second.cells[c] + " -> " + ib->second.cells[c] + "\n";
        }
    }
    return out;
}

// The records of the slots to compare at one place: the slots given, or every saved slot.
bool place_slots(Session& session, const char* place, const std::vector<int>& slots,
                 std::map<int, SlotRecords>* out, Failure* f) {
    if (!session.open({place, nullptr}, f)) return false;
    for (int slot : slots) {
        if (!session.read(slot, f)) return false;
        (*out)[slot] = slot_records();
    }
    for (int slot = 0; slots.empty() && slot < SLOT_COUNT; ++slot)
        if (slot_saved(slot)) {
            if (!session.read(slot, f)) return false;
            (*out)[slot] = slot_records();
        }
    return true;
}

// Every slot saved at either place, slot by slot; each line says its slot.
std::string slot_differences(const std::map<int, SlotRecords>& a,
                             const std::map<int, SlotRecords>& b) {
    std::string out;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        auto ia = a.find(slot), ib = b.find(slot);
        std::string head = "slot " + std::to_string(slot);
        if (ia == a.end() && ib == b.end()) continue;
        if (ia == a.end() || ib == b.end()) {
            out += head + (ia == a.end() ? " only in B\n" : " only in A\n");
            continue;
        }
        std::string lines = differences(ia->second, ib->second);
        for (size_t at = 0; at < lines.size();) {
            size_t end = lines.find('\n', at) + 1;
            out += head + ": " + lines.substr(at, end - at);
            at = end;
        }
    }
    return out;
}

int run_diff(const Options& o, Output& io) {
    Failure f;
    if (o.positional.size() != 2) f = usage("diff", "give two PLACEs, A and B");
    if (o.slots.size() > 2) f = usage("diff", "give --slot at most twice");
    if (o.table || o.format || !o.output.empty() || o.encoding != Encoding::utf8 || o.no_backup ||
        o.before_dashes != SIZE_MAX)
        f = usage("diff", "diff takes no --table, --format, --encoding, --no-backup, -- or -o");
    if (f.status != CLI_DONE) {
        io.err += f.line + "\n";
        return f.status;
    }
    std::vector<int> slots_a, slots_b;
    if (!o.slots.empty()) {
        slots_a = {o.slots.front()};
        slots_b = {o.slots.back()};
    }
    Session session;
    std::map<int, SlotRecords> a, b;
    if (!place_slots(session, o.positional[0].c_str(), slots_a, &a, &f) ||
        !place_slots(session, o.positional[1].c_str(), slots_b, &b, &f)) {
        io.err += f.line + "\n";
        return f.status;
    }
    std::string lines = o.slots.empty() ? slot_differences(a, b)
                                        : differences(a.begin()->second, b.begin()->second);
    io.out += lines;
    return lines.empty() ? CLI_DONE : CLI_DIFFERENT;
}

struct Command {
    const char* name;
    int (*run)(const Options&, Output&);
    const char* help;
};
constexpr Command COMMANDS[] = {
    {"export", run_export, EXPORT_HELP},
    {"import", run_import, IMPORT_HELP},
    {"diff", run_diff, DIFF_HELP},
};

const Command* find_command(std::string_view word) {
    for (const Command& c : COMMANDS)
        if (word == c.name) return &c;
    return nullptr;
}

} // namespace

bool is_command(std::string_view word) {
    return find_command(word) != nullptr;
}

int run(const std::vector<std::string>& args, Output& io) {
    const Command* command = args.empty() ? nullptr : find_command(args[0]);
    if (command == nullptr) {
        io.err += "zvedit: the commands are export, import and diff\n";
        return CLI_USAGE;
    }
    try {
        Options o;
        Failure f;
        if (!parse_options(args, &o, &f)) {
            io.err += f.line + "\n";
            return f.status;
        }
        if (o.help) {
            io.out += command->help;
            return CLI_DONE;
        }
        return command->run(o, io);
    } catch (const std::exception& e) {
        io.err += "zvedit " + args[0] + ": stopped: " + e.what() + "\n";
        return CLI_STOPPED;
    }
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Output io;
    int status = run(args, io);
    // An export to a full disk or a closed pipe has not been written, whatever the command did.
    bool written = std::fwrite(io.out.data(), 1, io.out.size(), stdout) == io.out.size() &&
                   std::fflush(stdout) == 0;
    std::fwrite(io.err.data(), 1, io.err.size(), stderr);
    if (written) return status;
    std::fprintf(stderr, "zvedit %s: standard output cannot be written: %s\n", argv[1],
                 std::strerror(errno));
    return status == CLI_DONE ? CLI_OUTPUT_FAILED : status;
}

} // namespace cli
