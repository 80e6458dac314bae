// Running zvedit's commands in the test process, and editing the sheets they write.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli.h"
#include "app/csv.h"
#include "harness.h"
#include "save/slots.h"

namespace zvtest {

// Runs zvedit's commands through cli::run inside the test process and hands back the status with
// both output texts, so a test can check them without starting the program. A Sheet takes exported
// CSV apart, lets cells be changed by column name and puts the text together again, which
// write_text saves as input for an import. StoreCounter hooks the global save_store_observer to
// tell how many stores a command made.
struct CliResult {
    int status = -1;
    std::string out, err;
};

inline CliResult zv(const std::vector<std::string>& args) {
    cli::Output io;
    CliResult r;
    r.status = cli::run(args, io);
    r.out = io.out;
    r.err = io.err;
    return r;
}

inline std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// A CSV sheet as export writes it: a header and records, cells found by column name.
class Sheet {
  public:
    explicit Sheet(const std::string& text) {
        csv::ReadError error;
        EXPECT_TRUE(csv::read(text, &rows_, &error)) << error.message;
    }
    // The header is not a record, and without the test for no rows the size_t subtraction would
    // wrap round.
    size_t records() const { return rows_.empty() ? 0 : rows_.size() - 1; }
    // Record r counts from 1, as the lines after the header do.
    std::string& cell(size_t r, const std::string& column) {
        return rows_.at(r).fields.at(column_index(column));
    }
    std::string get(size_t r, const std::string& column) const {
        return rows_.at(r).fields.at(column_index(column));
    }
    int number(size_t r) const { return std::stoi(get(r, "number")); }
    int num(size_t r, const std::string& column) const { return std::stoi(get(r, column)); }
    void rename_column(const std::string& from, const std::string& to) {
        rows_.at(0).fields.at(column_index(from)) = to;
    }
    void drop_column(const std::string& column) {
        size_t c = column_index(column);
        // Each row must reach as far as column c, the header included, or the erase is out of
        // range.
        for (csv::Row& row : rows_)
            row.fields.erase(row.fields.begin() + static_cast<long>(c));
    }
    void repeat_record(size_t r) { rows_.push_back(rows_.at(r)); }
    std::string text() const {
        std::string out(csv::BOM);
        for (const csv::Row& row : rows_)
            csv::append_record(out, row.fields);
        return out;
    }

  private:
    std::vector<csv::Row> rows_;

    size_t column_index(const std::string& column) const {
        const std::vector<std::string>& header = rows_.at(0).fields;
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == column) return i;
        // ADD_FAILURE marks the test failed but does not stop it, so column 0 is given to let the
        // caller go on.
        ADD_FAILURE() << "no column " << column;
        return 0;
    }
};

inline void write_text(const std::string& path, const std::string& text) {
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Counts the stores that went through while it lives.
class StoreCounter {
  public:
    StoreCounter() {
        count_ = 0;
        save_store_observer = [](int8_t) { ++count_; };
    }
    ~StoreCounter() { save_store_observer = nullptr; }
    StoreCounter(const StoreCounter&) = delete;
    StoreCounter& operator=(const StoreCounter&) = delete;
    int stores() const { return count_; }

  private:
    // Static, so two counters alive at once would share it: the second resets the count, and the
    // first to die unhooks both.
    static inline int count_ = 0;
};

} // namespace zvtest
