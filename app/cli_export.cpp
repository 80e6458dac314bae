// zvedit export: a slot's records as CSV or JSON, to a file or standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <strings.h>
#include <sys/stat.h>

#include "app/cli_command.h"
#include "app/csv.h"
#include "app/help_text.h"
#include "app/text_codec.h"
#include "console/platform.h"
#include "save/journal.h"
#include "save/medium.h"
#include "save/slots.h"

namespace cli {

namespace {

using tio::Column;
using tio::Kind;

constexpr int JSON_INDENT = 2;
constexpr const char* FONT_FILE_NAME = "FONT.ZV";

// Each cell is paired with its column by position: record_cells walks tio::columns in the same
// order as the header here, so cells[i] belongs to cols[i]. A change to one order must be made to
// the other. A table without listed records still gives its header record.
std::string csv_table(Kind kind) {
    std::string out;
    std::vector<std::string> header;
    for (const Column& c : tio::columns(kind))
        header.push_back(c.name);
    csv::append_record(out, header);
    std::span<const Column> cols = tio::columns(kind);
    for (int index : tio::listed_records(kind)) {
        std::vector<std::string> cells = record_cells(kind, index);
        // The apostrophe mark goes on text cells alone, so numbers, links and name lists reach the
        // CSV unmarked. JSON takes its text straight from tio::cell_text and never gets the mark.
        for (size_t i = 0; i < cells.size(); ++i)
            if (tio::cell_type(cols[i]) == tio::CellType::text)
                cells[i] = csv::inert_cell(cells[i]);
        csv::append_record(out, cells);
    }
    return out;
}

// Gives a cell's text its JSON type. std::stoull throws when the text has no digits, so a number
// column must not yield an empty cell; a link may be empty, and is then tested first and becomes
// null.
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
        // The separator is one character long. With '/' in its place, "ab/c" gives end 2 and "ab",
        // then at 3, end 4 and "c", and at 5 ends the loop. Empty text gives an empty array, and a
        // separator at the very end adds no empty name.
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

// Without a table named, every kind in tio::KINDS is written, each under its table name; with one,
// the object has that single key. The ordered JSON type keeps the keys in the order they were
// added.
std::string json_text(const std::optional<Kind>& table) {
    nlohmann::ordered_json slot = nlohmann::ordered_json::object();
    for (Kind k : tio::KINDS)
        if (!table || *table == k) slot[tio::table_name(k)] = json_table(k);
    // The third argument leaves characters beyond ASCII unescaped. The strict handler makes dump
    // throw on invalid UTF-8 instead of replacing the bad bytes.
    return slot.dump(JSON_INDENT, ' ', false, nlohmann::ordered_json::error_handler_t::strict) +
           "\n";
}

// Compares device and inode numbers, so a link under another name is still recognised. A path that
// does not exist yet fails stat and matches nothing.
bool same_file(const std::string& path, const char* dos_name) {
    struct stat a {};
    struct stat b {};
    return stat(path.c_str(), &a) == 0 && dos_stat(dos_name, &b) && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Two paths to one file: the same path once links and dots are resolved, or the same file.
bool same_place(const std::string& a, const std::string& b) {
    std::error_code ec;
    // weakly_canonical also accepts a path whose last parts do not exist, which an output file
    // often does not. The stat comparison further down catches what names cannot show, such as two
    // hard links to one file.
    std::filesystem::path ca = std::filesystem::weakly_canonical(a, ec);
    if (ec) return false;
    std::filesystem::path cb = std::filesystem::weakly_canonical(b, ec);
    if (!ec && ca == cb) return true;
    struct stat sa {};
    struct stat sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// An output over the save or the font (under any name, or under their names in any folder,
// as DOS would match them), over the disk image they are in, or over the journal or the
// backup of the store would destroy what it was exported from or what puts it back.
bool names_game_file(const std::string& path, const Place& place) {
    std::string base = std::filesystem::path(path).filename().string();
    // The names are compared without regard to case and in whatever folder the output lies. The
    // inode comparison is left out when the place is inside an image.
    for (const char* name : {static_cast<const char*>(save_file), FONT_FILE_NAME})
        if (strcasecmp(base.c_str(), name) == 0 || (!place.in_image && same_file(path, name)))
            return true;
    const SaveMedium& m = save_medium();
    return same_place(path, m.holder_path) || is_store_file(m, path);
}

bool write_output(const std::string& path, const std::string& bytes, Failure* f) {
    FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // errno is kept before fclose can change it. Buffered bytes may reach the disk only at fclose,
    // so its failure counts too, but it does not replace the error of an earlier failed write.
    int err = errno;
    if (out != nullptr && std::fclose(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) *f = {CLI_OUTPUT_FAILED, path + ": cannot be written: " + std::strerror(err)};
    return ok;
}

// An explicit --format wins over the file name. The suffix test is case-sensitive and checks the
// length first, since the subtraction would wrap for a short name: "a.json" has 6 characters and
// compares from position 1. Standard output has an empty name and so gets CSV.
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
    // Each check overwrites f, so when several options are wrong the last one found is reported.
    if (o.slots.size() != 1) f = usage("export", "give one --slot");
    if (o.positional.size() > 2) f = usage("export", "PLACE and a path inside an image at most");
    Format format = export_format(o);
    if (format == Format::csv && !o.table) f = usage("export", "CSV holds one table: give --table");
    if (format == Format::json && o.encoding == Encoding::shift_jis)
        f = usage("export", "JSON is always UTF-8: --encoding shift_jis is for CSV");
    if (o.no_backup) f = usage("export", "--no-backup belongs to import");
    if (f.status != CLI_DONE) return fail(f, io);
    PlaceArg where;
    if (!o.positional.empty()) where.place = o.positional[0].c_str();
    if (o.positional.size() > 1) where.path_in_image = o.positional[1].c_str();
    std::string text;
    {
        // The session lives in this block alone: the text is built while the tables are loaded,
        // and the save is closed before any output is written. The name check needs
        // session.place(), so it comes after the load.
        Session session;
        if (!session.load(where, o.slots[0], &f, OpenMode::read_only)) return fail(f, io);
        if (!o.output.empty() && names_game_file(o.output, session.place())) {
            io.err += o.output + ": names a file of the game; nothing was written\n";
            return CLI_OUTPUT_FAILED;
        }
        text = format == Format::json ? json_text(o.table) : csv_table(*o.table);
    }
    // CSV in UTF-8 starts with the byte order mark, and CSV in Shift-JIS goes without it. JSON
    // passes both branches unchanged. The conversion is done before the output is opened, so a
    // character that cannot be converted leaves an existing file as it was.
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
    if (!write_output(o.output, text, &f)) return fail(f, io);
    return CLI_DONE;
}

} // namespace

const Command EXPORT_COMMAND = {"export", run_export, help::EXPORT_HELP,
                                "writes a slot's records as CSV or JSON"};

} // namespace cli
