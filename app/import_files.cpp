#include "app/import_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "app/cli.h"
#include "app/csv.h"
#include "app/text_codec.h"

namespace cli {

namespace {

using tio::Column;
using tio::Kind;

constexpr int JSON_DEPTH_MAX = 4;        // slot object, table array, record object, name array
constexpr size_t PIECE_SIZE = 64 * 1024; // of an input file, read at a time

// The bytes of an input file, refused unread beyond INPUT_SIZE_MAX.
bool read_input(const std::string& path, std::string* bytes, InputFailure* f) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::string why = fd < 0 ? std::strerror(errno) : "not a plain file";
        if (fd >= 0) close(fd);
        *f = {CLI_INPUT_UNREADABLE, path + ": cannot be read: " + why};
        return false;
    }
    bool too_large = st.st_size > INPUT_SIZE_MAX;
    bytes->clear();
    // Read in pieces: the size fstat gave may grow, and the bound holds whatever it is.
    char piece[PIECE_SIZE];
    ssize_t n = 0;
    while (!too_large && (n = read(fd, piece, sizeof piece)) > 0) {
        bytes->append(piece, static_cast<size_t>(n));
        too_large = bytes->size() > static_cast<size_t>(INPUT_SIZE_MAX);
    }
    if (n < 0) {
        *f = {CLI_INPUT_UNREADABLE, path + ": cannot be read: " + std::strerror(errno)};
        close(fd);
        return false;
    }
    close(fd);
    if (too_large) {
        bytes->clear();
        *f = {CLI_INPUT_UNREADABLE, path + ": larger than " + std::to_string(INPUT_SIZE_MAX) +
                                        " bytes; an export of a whole slot is far smaller"};
        return false;
    }
    return true;
}

int line_at(const std::string& text, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

// The file's text as UTF-8: a byte-order mark says UTF-8 whatever the option says.
bool input_text(const std::string& path, std::string bytes, bool shift_jis, std::string* text,
                InputFailure* f) {
    bool bom = bytes.compare(0, csv::BOM.size(), csv::BOM) == 0;
    if (shift_jis && !bom) {
        size_t bad = 0;
        if (!tio::shift_jis_to_utf8(bytes, text, &bad)) {
            *f = {CLI_INPUT_MALFORMED, path + ":" + std::to_string(line_at(bytes, bad)) +
                                           ": the bytes are not Shift-JIS"};
            return false;
        }
        return true;
    }
    size_t bad = tio::utf8_fault_at(bytes);
    if (bad != std::string_view::npos) {
        *f = {CLI_INPUT_MALFORMED,
              path + ":" + std::to_string(line_at(bytes, bad)) +
                  ": the bytes are not UTF-8 (a Shift-JIS file needs --encoding shift_jis)"};
        return false;
    }
    *text = std::move(bytes);
    return true;
}

// The table a CSV header belongs to: the one table whose columns hold all of it, or, when it
// fits several or none, the table the file is named after.
bool csv_kind(const std::string& path, const std::vector<std::string>& header, Kind* kind,
              std::string* problem) {
    std::vector<Kind> fits;
    for (Kind k : tio::KINDS) {
        bool all = true;
        for (const std::string& name : header)
            all = all && tio::find_column(k, name) != nullptr;
        if (all) fits.push_back(k);
    }
    if (fits.size() == 1) {
        *kind = fits[0];
        return true;
    }
    std::string base = std::filesystem::path(path).filename().string();
    for (Kind k : tio::KINDS)
        if (base.rfind(tio::table_name(k), 0) == 0) {
            *kind = k;
            return true;
        }
    *problem = fits.empty() ? "the header is not that of any table"
                            : "the header fits more than one table; name the file after its "
                              "table (cities, rulers, generals, items)";
    return false;
}

// Header problems: unknown, doubled and missing columns.
bool csv_columns(const std::string& path, Kind kind, const std::vector<std::string>& header,
                 std::vector<const Column*>* cols, tio::Importer& importer) {
    std::string where = path + ":1";
    std::set<std::string> seen;
    bool ok = true, has_number = false;
    for (const std::string& name : header) {
        const Column* c = tio::find_column(kind, name);
        if (c == nullptr) {
            importer.add_problem(where,
                                 "'" + name + "' is not a column of " + tio::table_name(kind));
            ok = false;
        } else if (!seen.insert(name).second) {
            importer.add_problem(where, "column '" + name + "' is given twice");
            ok = false;
        }
        has_number = has_number || (c != nullptr && c->source == tio::Source::number);
        cols->push_back(c);
    }
    if (!has_number) importer.add_problem(where, "the header has no 'number' column");
    return ok && has_number;
}

bool import_csv(const std::string& path, const std::string& text, tio::Importer& importer,
                InputFailure* f) {
    std::vector<csv::Row> rows;
    csv::ReadError error;
    if (!csv::read(text, &rows, &error)) {
        *f = {CLI_INPUT_MALFORMED, path + ":" + std::to_string(error.line) + ": " + error.message};
        return false;
    }
    if (rows.empty()) {
        *f = {CLI_INPUT_MALFORMED, path + ": the file is empty"};
        return false;
    }
    Kind kind{};
    std::string problem;
    if (!csv_kind(path, rows[0].fields, &kind, &problem)) {
        *f = {CLI_INPUT_MALFORMED, path + ":1: " + problem};
        return false;
    }
    std::vector<const Column*> cols;
    if (!csv_columns(path, kind, rows[0].fields, &cols, importer)) return true;
    for (size_t r = 1; r < rows.size(); ++r) {
        tio::InputRecord record;
        record.where = path + ":" + std::to_string(rows[r].line);
        record.kind = kind;
        for (size_t i = 0; i < cols.size(); ++i)
            record.cells.push_back({cols[i], rows[r].fields[i]});
        importer.add(record);
    }
    return true;
}

using Json = nlohmann::json;

// A JSON cell as the text a CSV cell gives; false with a problem.
bool json_cell_text(const Column& c, const Json& v, std::string* text, std::string* problem) {
    switch (tio::cell_type(c)) {
    case tio::CellType::link:
        if (v.is_null()) {
            text->clear();
            return true;
        }
        [[fallthrough]];
    case tio::CellType::number:
        // As the text a CSV cell would give: the checks tell a fraction or a sign.
        if (!v.is_number()) {
            *problem = v.dump() + " is not a whole number";
            return false;
        }
        *text = v.dump();
        return true;
    case tio::CellType::names:
        if (!v.is_array()) {
            *problem = "a list of names is wanted, not " + v.dump();
            return false;
        }
        text->clear();
        for (const Json& name : v) {
            if (!name.is_string()) {
                *problem = name.dump() + " is not a name";
                return false;
            }
            if (!text->empty()) *text += tio::NAME_SEPARATOR;
            *text += name.get<std::string>();
        }
        return true;
    case tio::CellType::text:
        break;
    }
    if (!v.is_string()) {
        *problem = "a text is wanted, not " + v.dump();
        return false;
    }
    *text = v.get<std::string>();
    return true;
}

void import_json_record(const std::string& where, Kind kind, const Json& value,
                        tio::Importer& importer) {
    if (!value.is_object()) {
        importer.add_problem(where, "a record must be an object");
        return;
    }
    tio::InputRecord record;
    record.where = where;
    record.kind = kind;
    bool ok = true;
    for (const auto& [name, v] : value.items()) {
        const Column* c = tio::find_column(kind, name);
        std::string text, problem;
        if (c == nullptr) {
            importer.add_problem(where,
                                 "'" + name + "' is not a column of " + tio::table_name(kind));
            ok = false;
        } else if (!json_cell_text(*c, v, &text, &problem)) {
            importer.add_problem(where, name + ": " + problem);
            ok = false;
        } else {
            record.cells.push_back({c, text});
        }
    }
    if (ok) importer.add(record);
}

// Parses with a bound on nesting and no key given twice in one object.
Json parse_json(const std::string& text) {
    std::vector<std::set<std::string>> keys;
    auto check = [&keys](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth > JSON_DEPTH_MAX) throw std::runtime_error("nested too deeply");
        if (event == Json::parse_event_t::object_start) keys.emplace_back();
        if (event == Json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
        if (event == Json::parse_event_t::key && !keys.empty() &&
            !keys.back().insert(parsed.get<std::string>()).second)
            throw std::runtime_error("the key " + parsed.dump() + " is given twice");
        return true;
    };
    return Json::parse(text, check);
}

// nlohmann's messages start with the exception's own name in brackets.
std::string json_message(const char* what) {
    const char* end = std::strchr(what, ']');
    if (end == nullptr || what[0] != '[') return what;
    return end[1] == ' ' ? end + 2 : end + 1;
}

bool import_json(const std::string& path, const std::string& text, tio::Importer& importer,
                 InputFailure* f) {
    Json doc;
    try {
        doc = parse_json(text);
    } catch (const std::exception& e) {
        *f = {CLI_INPUT_MALFORMED, path + ": " + json_message(e.what())};
        return false;
    }
    if (!doc.is_object()) {
        *f = {CLI_INPUT_MALFORMED, path + ": the JSON must be an object of tables"};
        return false;
    }
    for (const auto& [name, records] : doc.items()) {
        Kind kind{};
        if (!tio::kind_named(name, &kind)) {
            importer.add_problem(path, "'" + name + "' is not a table");
            continue;
        }
        if (!records.is_array()) {
            importer.add_problem(path, name + ": a table must be a list of records");
            continue;
        }
        for (size_t i = 0; i < records.size(); ++i)
            import_json_record(path + ": " + name + "[" + std::to_string(i) + "]", kind, records[i],
                               importer);
    }
    return true;
}

bool looks_like_json(const std::string& text) {
    size_t at = text.compare(0, csv::BOM.size(), csv::BOM) == 0 ? csv::BOM.size() : 0;
    at = text.find_first_not_of(" \t\r\n", at);
    return at != std::string::npos && text[at] == '{';
}

bool only_blanks(const std::string& text) {
    size_t at = text.compare(0, csv::BOM.size(), csv::BOM) == 0 ? csv::BOM.size() : 0;
    return text.find_first_not_of(" \t\r\n", at) == std::string::npos;
}

} // namespace

bool import_file(const std::string& path, bool shift_jis, tio::Importer& importer,
                 InputFailure* f) {
    std::string bytes, text;
    if (!read_input(path, &bytes, f)) return false;
    // JSON is UTF-8 whatever the option says; its first character is the same in both.
    if (looks_like_json(bytes)) shift_jis = false;
    if (!input_text(path, std::move(bytes), shift_jis, &text, f)) return false;
    if (only_blanks(text)) {
        *f = {CLI_INPUT_MALFORMED, path + ": the file is empty"};
        return false;
    }
    if (looks_like_json(text)) return import_json(path, text, importer, f);
    return import_csv(path, text, importer, f);
}

} // namespace cli
