// CSV as RFC 4180 has it, read strictly: fields separated by commas, records by CRLF (or LF),
// a field in double quotes may hold commas, quotes doubled and line breaks; every record has
// as many fields as the first. A UTF-8 byte-order mark at the start is skipped.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace csv {

struct Row {
    int line = 0; // the line the record starts on, from 1
    std::vector<std::string> fields;
};

struct ReadError {
    int line = 0;
    std::string message;
};

// How many fields the records may have.
enum class Width { same, any };

// The records of `text`; false with the first fault. An empty text has no records. With
// Width::any the records may differ in their number of fields (the reader's own checks follow).
bool read(std::string_view text, std::vector<Row>* rows, ReadError* error,
          Width width = Width::same);

// One record as a line ending in CRLF, each field quoted when it holds a comma, a quote, a
// line break or a blank at either end.
void append_record(std::string& out, const std::vector<std::string>& fields);

// A text cell as a sheet may hold it safely: a text that a spreadsheet would run as a formula
// (one that begins with =, +, -, @, a tab or a carriage return), or that begins with the mark
// itself, gets a leading ' that spreadsheets take for "this is text"; text_of_cell takes one
// leading ' away again.
std::string inert_cell(const std::string& text);
std::string text_of_cell(const std::string& cell);

// The UTF-8 byte-order mark.
constexpr std::string_view BOM = "\xEF\xBB\xBF";

} // namespace csv
