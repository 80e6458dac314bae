// zvedit check's rules: every value of the loaded slot that no edit screen could have given the
// field it edits, read from the screens' own field tables and the pickers' limits.
#pragma once
#include <string>
#include <vector>

#include "app/table_io.h"

namespace tio {

// One value the screens could not have given: where it is and what is wrong with it.
struct Finding {
    Kind kind = Kind::cities;
    int index = 0;      // the record's index in its table
    std::string column; // the column export writes the field under
    std::string message;
};

// Every finding of the loaded slot, table by table in record order. Fields no screen edits,
// the links the screens show as nobody or nowhere, and the bits of a set that its picker leaves
// alone are never findings.
std::vector<Finding> check_slot();

// The finding as diff writes a line: "generals 22 (温栄輝) war: 130 is above 100".
std::string finding_line(const Finding& finding);

// The field of the kind's edit screen that a column is, or nullptr when no screen edits it.
const EditField* screen_field(Kind kind, const Column& column);

// The record as diff's lines begin: "generals 22 (温栄輝)"; from its number and label, or
// from the loaded record at the index.
std::string record_head(Kind kind, int number, const std::string& label);
std::string record_head(Kind kind, int index);

// A changed value as diff writes it, after the record's head: "war: 80 -> 95"; a link to
// nobody, and the name beside it, written as nobody.
std::string change_text(const Column& column, const std::string& from, const std::string& to);

} // namespace tio
