// Import's checks: each record read from a file is matched by number with the loaded slot, and
// each value that differs must be one the edit screens could have given it; the changes are
// made in the tables only as far as the checks need to see them, and stored only when no
// record had a problem.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/table_io.h"

namespace tio {

struct Problem {
    std::string where; // "generals.csv:14"
    std::string message;
};

struct InputCell {
    const Column* column;
    std::string text; // as export writes it
};

struct InputRecord {
    std::string where;
    Kind kind = Kind::cities;
    std::vector<InputCell> cells; // the number's among them
};

class Importer {
  public:
    // Checks one record against the slot and makes its changes in the tables.
    void add(const InputRecord& record);
    void add_problem(std::string where, std::string message);
    // A line that stops nothing, as a column passed by.
    void add_note(std::string where, std::string message);

    const std::vector<Problem>& problems() const { return problems_; }
    const std::vector<Problem>& notes() const { return notes_; }
    // Texts given otherwise than the slot holds them (names, kana, the names of the pickers),
    // and of those the ones that differ only by having become question marks, as a text does
    // that a spreadsheet read or wrote in an encoding without its characters.
    int texts_differing() const { return texts_differing_; }
    int texts_questioned() const { return texts_questioned_; }
    // Records of the kind with at least one changed value.
    int changed(Kind kind) const { return changed_[static_cast<int>(kind)]; }
    bool any_change() const;

  private:
    std::map<std::pair<Kind, int>, std::string> seen_; // where each record was first given
    std::vector<Problem> problems_;
    std::vector<Problem> notes_;
    int changed_[KIND_COUNT] = {};
    int texts_differing_ = 0, texts_questioned_ = 0;

    void count_text(const std::string& given, const std::string& held);

    bool record_index(const InputRecord& record, int* index);
};

// A text of an input file as the messages quote it: 'text', its control characters spelt as
// export spells them and a long text cut.
std::string quoted(const std::string& text);

// "3 generals, 1 city changed"
std::string change_summary(const Importer& importer);

} // namespace tio
