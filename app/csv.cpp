/*
 * Reads CSV text into rows of fields and writes fields back as CSV records. Reading makes one pass
 * with a single position and line counter: read_all asks read_record for each record, which takes
 * quoted or plain fields until a line break or the end of the text. The first fault stops it and
 * is kept with its line number. Writing adds quotes where a field needs them; marking cells that a
 * spreadsheet might take for formulas is a separate step, done by the caller before append_record
 * and undone after reading.
 */
#include "app/csv.h"

namespace csv {

namespace {

constexpr char COMMA = ',', QUOTE = '"', CR = '\r', LF = '\n';
constexpr char TEXT_MARK = '\'';
// Because the mark is in this list, text that already starts with an apostrophe gets a second one,
// and taking one off restores it exactly.
constexpr std::string_view FORMULA_STARTS = "=+-@\t\r'"; // and the mark itself

// Reads the text record by record; every fault ends the reading.
class Reader {
  public:
    Reader(std::string_view text, Width width) : text_(text), width_(width) {
        if (text_.substr(0, BOM.size()) == BOM) at_ = BOM.size();
    }

    // After a fault, rows still holds the records completed before it. Empty text gives no rows
    // and succeeds. A line break at the end starts no further record, while a blank line is a
    // record with one empty field.
    bool read_all(std::vector<Row>* rows, ReadError* error) {
        rows->clear();
        while (at_ < text_.size()) {
            Row row;
            // Noted before the record is read, since a quoted field can hold line breaks and move
            // line_ on.
            row.line = line_;
            if (!read_record(row.fields)) break;
            // The first row is the header and sets the width for those after it.
            if (width_ == Width::same && !rows->empty() &&
                row.fields.size() != rows->front().fields.size()) {
                fail_at(row.line, "the record has " + std::to_string(row.fields.size()) +
                                      " fields, but the header has " +
                                      std::to_string(rows->front().fields.size()));
                break;
            }
            rows->push_back(std::move(row));
        }
        *error = error_;
        return error_.message.empty();
    }

  private:
    std::string_view text_;
    Width width_;
    size_t at_ = 0;
    int line_ = 1;
    ReadError error_;

    void fail_at(int line, std::string message) {
        error_.line = line;
        error_.message = std::move(message);
    }
    void fail(std::string message) { fail_at(line_, std::move(message)); }

    bool at_end() const { return at_ >= text_.size(); }
    // Must not be called at the end of the text; callers test at_end() first.
    char peek() const { return text_[at_]; }

    // A line break at the read position: CRLF or LF. A CR alone is a fault.
    bool take_line_break(bool* taken) {
        *taken = false;
        if (peek() == LF) {
            ++at_;
        } else if (peek() == CR) {
            if (at_ + 1 >= text_.size() || text_[at_ + 1] != LF) {
                fail("a carriage return without a line feed");
                return false;
            }
            at_ += 2;
        } else {
            // Not an error in itself: taken stays false and the caller decides.
            return true;
        }
        ++line_;
        *taken = true;
        return true;
    }

    // Fields up to the end of the record's line break, or of the text.
    bool read_record(std::vector<std::string>& fields) {
        for (;;) {
            std::string field;
            bool ok = !at_end() && peek() == QUOTE ? read_quoted(field) : read_plain(field);
            if (!ok) return false;
            fields.push_back(std::move(field));
            if (at_end()) return true;
            if (peek() == COMMA) {
                ++at_;
                if (at_end()) fields.emplace_back(); // "a," ends with an empty field
                if (at_end()) return true;
                continue;
            }
            bool ended = false;
            if (!take_line_break(&ended)) return false;
            if (ended) return true;
            // A plain field stops at a comma, a line break or the end, so this point is reached
            // only after a closing quote, as in "a"b.
            fail("a quoted field must be followed by a comma or the end of the line");
            return false;
        }
    }

    bool read_plain(std::string& field) {
        while (!at_end() && peek() != COMMA && peek() != CR && peek() != LF) {
            if (peek() == QUOTE) {
                fail("a double quote inside a field that does not start with one");
                return false;
            }
            field += text_[at_++];
        }
        return true;
    }

    bool read_quoted(std::string& field) {
        // An unclosed quote swallows the rest of the text, so the fault is reported where the
        // field began, not at the last line.
        int start_line = line_;
        ++at_; // the opening quote
        for (;;) {
            if (at_end()) {
                fail_at(start_line, "a quoted field is not closed");
                return false;
            }
            char c = text_[at_++];
            if (c == QUOTE) {
                // A quote closes the field unless another follows. In "a""b" the second quote is
                // skipped and the first is kept, giving a"b.
                if (at_end() || peek() != QUOTE) return true;
                ++at_; // a doubled quote
            }
            if (c == LF) ++line_;
            field += c;
        }
    }
};

bool needs_quotes(const std::string& f) {
    // front() and back() are undefined on an empty string, so this must come first. Spaces at
    // either end are quoted so that readers which trim fields keep them.
    if (f.empty()) return false;
    return f.find_first_of(",\"\r\n") != std::string::npos || f.front() == ' ' || f.back() == ' ';
}

} // namespace

bool read(std::string_view text, std::vector<Row>* rows, ReadError* error, Width width) {
    return Reader(text, width).read_all(rows, error);
}

void append_record(std::string& out, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += COMMA;
        const std::string& f = fields[i];
        if (!needs_quotes(f)) {
            out += f;
            continue;
        }
        out += QUOTE;
        for (char c : f) {
            if (c == QUOTE) out += QUOTE;
            out += c;
        }
        out += QUOTE;
    }
    out += "\r\n";
}

// "=1" becomes "'=1", and text_of_cell turns it back into "=1". Only the first character is looked
// at.
std::string inert_cell(const std::string& text) {
    if (text.empty() || FORMULA_STARTS.find(text[0]) == std::string_view::npos) return text;
    return TEXT_MARK + text;
}

std::string text_of_cell(const std::string& cell) {
    return !cell.empty() && cell[0] == TEXT_MARK ? cell.substr(1) : cell;
}

} // namespace csv
