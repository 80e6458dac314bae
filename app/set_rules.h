// zvedit set's rules: conditions that pick records of a table, and values given to a field of
// each, clamped into what the edit screen allows and checked by import's own checks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/import_check.h"
#include "app/table_io.h"

namespace tio {

// How a condition compares the record's cell with its value.
enum class Compare : uint8_t { equal, not_equal, less, less_equal, greater, greater_equal, has };

// "war<60", "name=柯遼", "specials~火計": a column, a comparison, a value as export writes it.
struct Condition {
    const Column* column = nullptr;
    Compare compare = Compare::equal;
    std::string value;
};

// How an assignment makes the new value from the old.
enum class Assign : uint8_t { value, add, subtract, maximum, minimum };

// "war=80", "war+=10", "loyalty=max", "specials+=火計": a column and how its new value is made.
struct Assignment {
    const Column* column = nullptr;
    Assign how = Assign::value;
    std::string value;
};

// Each false with the problem in *problem, naming the word.
bool parse_condition(Kind kind, const std::string& text, Condition* c, std::string* problem);
bool parse_assignment(Kind kind, const std::string& text, Assignment* a, std::string* problem);

// True when the loaded slot's record meets the condition.
bool meets(const Condition& c, int index);

struct SetOutcome {
    Importer importer; // its problems, when any, mean nothing may be stored
    int matched = 0;   // records that met every condition
    int clamped = 0;   // values brought into the screen's bounds
    std::string lines; // each changed value as diff writes it
};

// Gives the assignments to every listed record of the kind that meets every condition: in
// the tables, through import's checks, numbers clamped into the bounds their screen entry
// steps within (a bound read from another field as the record stands, with the assignments
// before it made).
SetOutcome apply_set(Kind kind, const std::vector<Condition>& conditions,
                     const std::vector<Assignment>& assignments);

// "3 generals changed, 1 value clamped"
std::string set_summary(const SetOutcome& outcome);

} // namespace tio
