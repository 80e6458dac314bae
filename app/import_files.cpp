/*
 * Turns one CSV or JSON file into InputRecords and hands them to the importer. Bytes pass through
 * read_input, then input_text, then import_csv or import_json, chosen by the first character that
 * is not blank. A fault that stops the file fills the InputFailure and gives false; others, such
 * as an unknown JSON table or a doubled column, become problems in the importer while the file
 * still counts as read. Both readers bring cells to the same text form, so the importer's checks
 * serve either format.
 */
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
#include "app/import_check.h"
#include "app/text_codec.h"

namespace cli {

namespace {

using tio::Column;
using tio::Kind;

constexpr int JSON_DEPTH_MAX = 4;        // slot object, table array, record object, name array
// It is also the size of a buffer on the stack in read_input, so raising it costs stack space.
constexpr size_t PIECE_SIZE = 64 * 1024; // of an input file, read at a time
constexpr const char* ENCODING_LOST =
    "its Japanese text has become question marks: the spreadsheet read or wrote the file in "
    "another encoding; save it as \"CSV UTF-8\" (Unicode UTF-8), or import a sheet saved as "
    "Shift-JIS with --encoding shift_jis";

// The bytes of an input file, refused unread beyond INPUT_SIZE_MAX.
bool read_input(const std::string& path, std::string* bytes, InputFailure* f) {
    // Without O_NONBLOCK, open would wait on a named pipe that has no writer. With it the open
    // returns, and the S_ISREG test refuses the pipe.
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
        // Tested after each append, so the bytes held pass the limit by at most one piece before
        // the loop stops. A file of exactly INPUT_SIZE_MAX bytes is accepted.
        too_large = bytes->size() > static_cast<size_t>(INPUT_SIZE_MAX);
    }
    // read gives 0 at the end of the file and -1 on failure, and n stays 0 when the loop is
    // skipped, so only a failed read comes here. The message is built before close, which may
    // change errno.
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
    // The mark is only looked for, not removed: looks_like_json and only_blanks step over it
    // themselves, and nlohmann's parser accepts it. A file shorter than the mark compares unequal.
    bool bom = bytes.compare(0, csv::BOM.size(), csv::BOM) == 0;
    if (shift_jis && !bom) {
        // The failing line is counted in the undecoded bytes. That works because a newline byte
        // never occurs as the second byte of a Shift-JIS character.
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

// A header's name as the columns are named: spreadsheets may change its case.
std::string column_key(const std::string& name) {
    // Only A to Z change, so the bytes of UTF-8 characters stay as they are and the locale plays
    // no part. JSON keys, table names and file names go through here too.
    std::string key = name;
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return key;
}

// A column given twice counts twice here; csv_columns refuses it later.
int columns_of(Kind k, const std::vector<std::string>& header) {
    int n = 0;
    for (const std::string& name : header)
        n += tio::find_column(k, column_key(name)) != nullptr;
    return n;
}

// The table a CSV header belongs to: the one table that holds the most of its columns, or,
// when several hold as many, the table the file is named after.
bool csv_kind(const std::string& path, const std::vector<std::string>& header, Kind* kind,
              std::string* problem) {
    // fits holds the tables that share the highest count so far: a higher count empties it first,
    // an equal one joins it, and a table without a match never enters. With counts 2, 5, 5 and 1,
    // the first is dropped when 5 is met, and the second and third remain as a tie.
    int most = 0;
    std::vector<Kind> fits;
    for (Kind k : tio::KINDS) {
        int n = columns_of(k, header);
        if (n > most) fits.clear();
        if (n >= most && n > 0) fits.push_back(k);
        most = std::max(most, n);
    }
    if (fits.size() == 1) {
        *kind = fits[0];
        return true;
    }
    // Only the tied tables are tried, against the start of the file name without its folder.
    // "Generals_new.csv" becomes "generals_new.csv" and so picks generals if that is among them.
    std::string base = column_key(std::filesystem::path(path).filename().string());
    for (Kind k : fits)
        if (base.rfind(tio::table_name(k), 0) == 0) {
            *kind = k;
            return true;
        }
    *problem = fits.empty() ? "no column of the header is one of an export's (the first is " +
                                  tio::quoted(header.empty() ? "" : header[0]) + ")"
                            : "the header fits more than one table; name the file after its "
                              "table (cities, rulers, generals, items)";
    return false;
}

// The header's columns, a column that is none of the table's passed by with a note; false
// with a problem for a doubled or missing column.
bool csv_columns(const std::string& path, Kind kind, const std::vector<std::string>& header,
                 std::vector<const Column*>* cols, tio::Importer& importer) {
    std::string where = path + ":1";
    std::set<std::string> seen;
    bool ok = true, has_number = false;
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string& name = header[i];
        const Column* c = tio::find_column(kind, column_key(name));
        if (c == nullptr && name.empty()) {
            importer.add_note(where,
                              "column " + std::to_string(i + 1) + " has no name; it is passed by");
        } else if (c == nullptr) {
            importer.add_note(where, tio::quoted(name) + " is not a column of " +
                                         tio::table_name(kind) + "; it is passed by");
        } else if (!seen.insert(c->name).second) {
            // The set holds the table's own name for the column, so "Number" and "number" are the
            // same one. The loop goes on after this, so that one run reports every doubled column.
            importer.add_problem(where, "column '" + std::string(c->name) + "' is given twice");
            ok = false;
        }
        has_number = has_number || (c != nullptr && c->source == tio::Source::number);
        // A column passed by is kept as null, because import_csv pairs cols[i] with fields[i].
        // Leaving it out would shift each later cell into the wrong column.
        cols->push_back(c);
    }
    // Records are matched with the slot by number, so without this column no row could be checked.
    if (!has_number) importer.add_problem(where, "the header has no 'number' column");
    return ok && has_number;
}

// A line of bare commas is blank too, since all its fields are empty; a field holding a space is
// not.
bool blank(const csv::Row& row) {
    for (const std::string& f : row.fields)
        if (!f.empty()) return false;
    return true;
}

// The rows as a spreadsheet may write them, made even: blank lines passed by, the empty
// columns after the last named one cut; false with the first record of another width.
bool even_rows(std::vector<csv::Row>& rows, csv::ReadError* error) {
    // Comes before the header is taken, so blank lines above it do not matter. The rows that stay
    // keep their own line numbers for the messages.
    std::erase_if(rows, blank);
    if (rows.empty()) return true;
    std::vector<std::string>& header = rows[0].fields;
    while (header.size() > 1 && header.back().empty())
        header.pop_back();
    // Only surplus empty fields are cut, and a short row is never filled up. With a header of 2
    // columns, "5,x,," is cut to 2 fields and passes; "5,x,y," is cut to 3 and refused, with the 4
    // fields it was given in the message.
    for (csv::Row& row : rows) {
        size_t given = row.fields.size();
        while (row.fields.size() > header.size() && row.fields.back().empty())
            row.fields.pop_back();
        if (row.fields.size() == header.size()) continue;
        *error = {row.line, "the record has " + std::to_string(given) +
                                " fields, but the header has " + std::to_string(header.size())};
        return false;
    }
    return true;
}

// A CSV cell as the text it stands for: export marks a text that a spreadsheet would run.
std::string csv_cell(const Column& c, const std::string& cell) {
    return tio::cell_type(c) == tio::CellType::text ? csv::text_of_cell(cell) : cell;
}

bool import_csv(const std::string& path, const std::string& text, tio::Importer& importer,
                InputFailure* f) {
    std::vector<csv::Row> rows;
    csv::ReadError error;
    // Width::any leaves uneven rows to even_rows, which can judge the width only after cutting the
    // empty columns. Whichever of the two fails has filled error.
    if (!csv::read(text, &rows, &error, csv::Width::any) || !even_rows(rows, &error)) {
        *f = {CLI_INPUT_MALFORMED, path + ":" + std::to_string(error.line) + ": " + error.message};
        return false;
    }
    // A file of nothing but commas gets past only_blanks, but even_rows leaves no row of it.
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
    // The importer already has the problem, so the file counts as read although none of its rows
    // is checked.
    if (!csv_columns(path, kind, rows[0].fields, &cols, importer)) return true;
    for (size_t r = 1; r < rows.size(); ++r) {
        tio::InputRecord record;
        record.where = path + ":" + std::to_string(rows[r].line);
        record.kind = kind;
        // fields[i] is in range because even_rows made each row as wide as the header, and cols
        // has one entry for each header column.
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i] != nullptr)
                record.cells.push_back({cols[i], csv_cell(*cols[i], rows[r].fields[i])});
        importer.add(record);
    }
    return true;
}

using Json = nlohmann::json;

// A JSON cell as the text a CSV cell gives; false with a problem.
bool json_cell_text(const Column& c, const Json& v, std::string* text, std::string* problem) {
    switch (tio::cell_type(c)) {
    case tio::CellType::link:
        // Null means no link and gives the text of an empty CSV cell. A plain number column has no
        // such case and refuses null.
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
        // The list becomes one cell, its names joined by NAME_SEPARATOR; an empty list gives an
        // empty text.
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
    // Leaves the switch for the string test below. There is no default case, so compilers that
    // check switches can point out a new CellType.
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
    // One bad cell holds back the whole record, so the importer never sees half of it, but the
    // loop goes on to report the other bad cells.
    bool ok = true;
    // Json keeps an object's keys sorted, so cells and messages come in key order, not in the
    // file's.
    for (const auto& [name, v] : value.items()) {
        const Column* c = tio::find_column(kind, column_key(name));
        std::string text, problem;
        if (c == nullptr) {
            importer.add_note(where, tio::quoted(name) + " is not a column of " +
                                         tio::table_name(kind) + "; it is passed by");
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
    // One set for each open object, the innermost last, so a key may recur from record to record
    // but not within one. Without this check the parser would keep one of the two values and say
    // nothing.
    std::vector<std::set<std::string>> keys;
    auto check = [&keys](int depth, Json::parse_event_t event, Json& parsed) {
        // The parser counts the outermost object as depth 0, so a name inside all four levels is
        // at depth 4, the deepest let through.
        if (depth > JSON_DEPTH_MAX) throw std::runtime_error("nested too deeply");
        if (event == Json::parse_event_t::object_start) keys.emplace_back();
        if (event == Json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
        if (event == Json::parse_event_t::key && !keys.empty() &&
            !keys.back().insert(parsed.get<std::string>()).second)
            throw std::runtime_error("the key " + parsed.dump() + " is given twice");
        // True keeps the value; false would make the parser drop it silently.
        return true;
    };
    return Json::parse(text, check);
}

// nlohmann's messages start with the exception's own name in brackets.
std::string json_message(const char* what) {
    // "[json.exception.parse_error.101] parse error" becomes "parse error". The messages thrown in
    // parse_json have no bracket in front and are returned whole.
    const char* end = std::strchr(what, ']');
    if (end == nullptr || what[0] != '[') return what;
    return end[1] == ' ' ? end + 2 : end + 1;
}

// "a list", "a number", ...: what a JSON value is, in a message.
std::string json_kind(const Json& v) {
    if (v.is_array()) return "a list";
    if (v.is_string()) return "a text";
    if (v.is_number()) return "a number";
    return "not an object";
}

bool import_json(const std::string& path, const std::string& text, tio::Importer& importer,
                 InputFailure* f) {
    Json doc;
    // Catches the parser's own exceptions and the two that parse_json throws.
    try {
        doc = parse_json(text);
    } catch (const std::exception& e) {
        *f = {CLI_INPUT_MALFORMED, path + ": " + json_message(e.what())};
        return false;
    }
    if (!doc.is_object()) {
        *f = {CLI_INPUT_MALFORMED, path + ": the JSON is " + json_kind(doc) +
                                       "; an export's JSON is an object of tables, as "
                                       "{\"generals\": [...]}"};
        return false;
    }
    for (const auto& [name, records] : doc.items()) {
        Kind kind{};
        if (!tio::kind_named(column_key(name), &kind)) {
            // An unknown table is a problem, where an unknown column is only a note. The other
            // tables are still read, so their problems show in the same run.
            importer.add_problem(path, tio::quoted(name) + " is not a table");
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
    // A list is taken as JSON although import_json refuses it, so that the user reads what is
    // wrong with the JSON and not a complaint about a CSV header.
    return at != std::string::npos && (text[at] == '{' || text[at] == '[');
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
    // The importer's counters run on from file to file, so the difference is taken to judge this
    // file alone.
    int differing = importer.texts_differing(), questioned = importer.texts_questioned();
    bool read = looks_like_json(text) ? import_json(path, text, importer, f)
                                      : import_csv(path, text, importer, f);
    differing = importer.texts_differing() - differing;
    questioned = importer.texts_questioned() - questioned;
    // Refused when more than half of the differing texts are question marks: 3 of 5 fails, as 6 >
    // 5, while 2 of 4 passes, as 4 > 4 is false. The records have already been added by now, so a
    // caller must not store after false.
    if (read && questioned > 0 && 2 * questioned > differing) {
        *f = {CLI_INPUT_MALFORMED, path + ": " + ENCODING_LOST};
        return false;
    }
    return read;
}

} // namespace cli
