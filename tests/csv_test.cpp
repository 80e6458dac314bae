// The strict CSV reader: what RFC 4180 allows comes out field for field, with the line each
// record starts on; anything else is refused at the line where it goes wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/csv.h"

namespace {

using Fields = std::vector<std::vector<std::string>>;

// Checks the CSV reader and writer against tables of literal texts. Each reading case gives either
// the expected records with their starting lines or the line and message of a refusal; lines count
// from 1, so an error_line of 0 marks a text that must be read. A second test writes records with
// append_record and reads them back through csv::read. The last checks the separate pair
// inert_cell and text_of_cell, which add and remove a leading apostrophe.
struct ReadCase {
    const char* what;
    std::string text;
    Fields fields;          // the records' fields, when the text is read
    std::vector<int> lines; // the line each record starts on
    int error_line = 0;     // when it is refused: where, and what it says
    const char* error = "";
};

TEST(Csv, ReadsWhatTheRfcAllowsAndRefusesTheRest) {
    const std::string bom(csv::BOM);
    const ReadCase cases[] = {
        {"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"LF alone", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"no line break at the end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"byte-order mark", bom + "a,b\r\n", {{"a", "b"}}, {1}},
        {"a comma in quotes", "\"x,y\",z\r\n", {{"x,y", "z"}}, {1}},
        {"doubled quotes", "\"say \"\"hi\"\"\",1\r\n", {{"say \"hi\"", "1"}}, {1}},
        {"a line break in quotes",
         "\"one\ntwo\",x\r\nnext,y\r\n",
         {{"one\ntwo", "x"}, {"next", "y"}},
         {1, 3}},
        {"CRLF in quotes kept", "\"one\r\ntwo\",x\r\n", {{"one\r\ntwo", "x"}}, {1}},
        {"empty fields", ",,\r\n", {{"", "", ""}}, {1}},
        {"a comma at the end", "a,\r\nb,\r\n", {{"a", ""}, {"b", ""}}, {1, 2}},
        {"a comma at the very end", "a,b\r\nc,", {{"a", "b"}, {"c", ""}}, {1, 2}},
        {"quoted empty field", "\"\",a\r\n", {{"", "a"}}, {1}},
        {"UTF-8 kept as bytes", "名前,武力\r\n", {{"名前", "武力"}}, {1}},
        {"empty text", "", {}, {}},
        {"only a byte-order mark", bom, {}, {}},
        {"a short record",
         "a,b\r\nc\r\n",
         {},
         {},
         2,
         "the record has 1 fields, but the header has 2"},
        {"a long record",
         "a,b\r\nc,d,e\r\n",
         {},
         {},
         2,
         "the record has 3 fields, but the header has 2"},
        {"a blank line",
         "a,b\r\n\r\nc,d\r\n",
         {},
         {},
         2,
         "the record has 1 fields, but the header has 2"},
        {"a short record after a quoted line break",
         "a,b\r\n\"x\ny\"\r\n",
         {},
         {},
         2,
         "the record has 1 fields, but the header has 2"},
        {"an unclosed quote", "a\r\n\"abc\r\n", {}, {}, 2, "a quoted field is not closed"},
        {"a quote inside a plain field",
         "a\"b,c\r\n",
         {},
         {},
         1,
         "a double quote inside a field that does not start with one"},
        {"text after a closing quote",
         "a,b\r\n\"a\"b,c\r\n",
         {},
         {},
         2,
         "a quoted field must be followed by a comma or the end of the line"},
        {"a carriage return alone",
         "a,b\rc,d\r\n",
         {},
         {},
         1,
         "a carriage return without a line feed"},
        {"a fault after a quoted line break",
         "\"x\ny\",\"z\"q\r\n",
         {},
         {},
         2,
         "a quoted field must be followed by a comma or the end of the line"},
    };
    for (const ReadCase& c : cases) {
        // Names the case in any failure below, since all of them share the same checks.
        SCOPED_TRACE(c.what);
        std::vector<csv::Row> rows;
        csv::ReadError error;
        bool ok = csv::read(c.text, &rows, &error);
        EXPECT_EQ(ok, c.error_line == 0);
        if (!ok) {
            EXPECT_EQ(error.line, c.error_line);
            EXPECT_EQ(error.message, c.error);
            // A refused text has no expected records, so the comparisons below do not apply to it.
            continue;
        }
        // The loop indexes the expected fields and lines by record number, so a differing count
        // must stop here. The assertion leaves the whole test, and later cases are then not run.
        ASSERT_EQ(rows.size(), c.fields.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].fields, c.fields[i]) << "record " << i;
            EXPECT_EQ(rows[i].line, c.lines[i]) << "record " << i;
        }
    }
}

TEST(Csv, WrittenRecordsReadBackAsTheyWere) {
    // Every record has four fields, because the reader refuses one whose count differs from the
    // first. Between them they hold the characters that need quoting, as well as outer spaces,
    // empty fields and multi-byte text.
    const std::vector<std::string> awkward[] = {
        {"plain", "", "12", "x"},
        {"a,b", "say \"hi\"", "two\r\nlines", "one\nline"},
        {" leading", "trailing ", "\"", ","},
        {"{glyph 41}", "名前", "ｶﾅ", ""},
    };
    std::string text;
    for (const auto& fields : awkward)
        csv::append_record(text, fields);
    std::vector<csv::Row> rows;
    csv::ReadError error;
    // Without a successful read the comparisons would have nothing to work on, so the test stops
    // with the reader's message.
    ASSERT_TRUE(csv::read(text, &rows, &error)) << error.message;
    ASSERT_EQ(rows.size(), std::size(awkward));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].fields, awkward[i]);
    // The 17 bytes are 11 for the first record, 2 for its CRLF and 4 for the start of the next.
    // The empty field is written without quotes, and the field holding a comma opens with one.
    EXPECT_EQ(text.substr(0, 17), "plain,,12,x\r\n\"a,b") << "quotes only where needed";
}

// Texts a spreadsheet would run get the text mark, and lose exactly it again.
TEST(Csv, FormulaLikeTextsGetTheTextMark) {
    struct Case {
        std::string text, cell;
    };
    // A text that already starts with an apostrophe gets another, so 'X becomes ''X; otherwise
    // reading it back would strip its own. Only the first character matters: X=1 stays as it is.
    const Case cases[] = {
        {"=A1", "'=A1"}, {"+1", "'+1"}, {"-1", "'-1"}, {"@X", "'@X"},  {"\tX", "'\tX"},
        {"\rX", "'\rX"}, {"'X", "''X"}, {"", ""},      {"X=1", "X=1"}, {"名前", "名前"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csv::inert_cell(c.text), c.cell) << c.text;
        // Takes off a single apostrophe, so ''X returns to 'X and not to X, and cells without one
        // come back unchanged.
        EXPECT_EQ(csv::text_of_cell(c.cell), c.text) << c.text;
    }
}

} // namespace
