/*
 * Reads conditions and assignments such as "war<60" and "war+=10", and carries them out on the
 * loaded slot's records. Both parsers share split, which finds the column, the operator and the
 * value. apply_set then walks the listed records, keeps those that meet the conditions, and
 * set_record turns the assignments into an input record like one that import reads. The importer
 * checks that record and changes the tables, so the cells are taken before and after it to tell
 * what changed. Problems gather in the outcome's importer and do not stop the run.
 */
#include "app/set_rules.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/check_rules.h"
#include "save/records.h"

namespace tio {

namespace {

// One row of an operator table: the text looked for and what it stands for.
template <typename T> struct Operator {
    const char* text;
    T value;
};

// Longest first, so that "<=" is not read as "<" and a value beginning with "=".
constexpr Operator<Compare> COMPARES[] = {
    {"<=", Compare::less_equal}, {">=", Compare::greater_equal}, {"!=", Compare::not_equal},
    {"=", Compare::equal},       {"<", Compare::less},           {">", Compare::greater},
    {"~", Compare::has},
};
// No row here begins another, so their order is free. Maximum and minimum have no sign of their
// own; parse_assignment makes them from "=" and a word.
constexpr Operator<Assign> ASSIGNS[] = {
    {"+=", Assign::add}, {"-=", Assign::subtract}, {"=", Assign::value}};

constexpr const char* MAXIMUM_WORD = "max";
constexpr const char* MINIMUM_WORD = "min";

// The column names of table_io.cpp use only these characters. A column with a digit or a capital
// in its name could not be reached until this is widened.
bool is_name_char(char ch) {
    return (ch >= 'a' && ch <= 'z') || ch == '_';
}

// The column the word begins with and the operator after it.
template <typename T, size_t N>
bool split(Kind kind, const std::string& text, const Operator<T> (&ops)[N], const Column** column,
           T* op, std::string* value, std::string* problem) {
    // For "war<=60" the name stops at 3, "<=" matches there and the value is "60". The value may
    // be empty, as in "governor=".
    size_t end = 0;
    while (end < text.size() && is_name_char(text[end]))
        ++end;
    *column = find_column(kind, text.substr(0, end));
    // Text that begins with an operator ends here too, as no column has an empty name.
    if (*column == nullptr) {
        *problem =
            "'" + text + "': " + table_name(kind) + " have no column '" + text.substr(0, end) + "'";
        return false;
    }
    // The first row that matches wins. When nothing follows the column, `end` is the text's size,
    // which compare accepts and sees as empty, so no row matches.
    for (const Operator<T>& o : ops)
        if (text.compare(end, std::char_traits<char>::length(o.text), o.text) == 0) {
            *op = o.value;
            *value = text.substr(end + std::char_traits<char>::length(o.text));
            return true;
        }
    *problem = "'" + text + "' has no comparison or assignment after its column";
    return false;
}

// The whole text must be a number that fits: "12a", "+5", " 5" and an overflow are refused, while
// "-5" is taken. *v may have been written even when the answer is false ("12a" leaves 12), so look
// at the result first.
bool parse_whole(const std::string& text, int64_t* v) {
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, *v);
    return !text.empty() && ec == std::errc() && at == end;
}

// Links count as numbers, since their cells hold the number of the record they point to, or
// nothing.
bool numeric(const Column& c) {
    CellType t = cell_type(c);
    return t == CellType::number || t == CellType::link;
}

bool is_names(const Column& c) {
    return cell_type(c) == CellType::names;
}

// Empty pieces are dropped, so doubled or trailing separators do no harm. When no separator is
// left, find gives npos, which min brings down to the text's end.
std::vector<std::string> names_of(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find(NAME_SEPARATOR, at), text.size());
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : std::string(1, NAME_SEPARATOR)) + n;
    return out;
}

// A number cell compared as a number; a link to nobody (an empty cell) is only ever equal to
// an empty value.
bool compare_numbers(Compare how, const std::string& cell, const std::string& value) {
    int64_t a = 0, b = 0;
    bool have_a = parse_whole(cell, &a), have_b = parse_whole(value, &b);
    if (!have_a || !have_b) {
        // Reached when a side is not a number. "governor!=" has an empty value, so it picks the
        // cities with a governor and "governor=" those without. The ordered comparisons are false
        // here: "governor<5" passes over a city that has none.
        bool same = have_a == have_b;
        return how == Compare::equal ? same : how == Compare::not_equal && !same;
    }
    switch (how) {
    case Compare::equal:
        return a == b;
    case Compare::not_equal:
        return a != b;
    case Compare::less:
        return a < b;
    case Compare::less_equal:
        return a <= b;
    case Compare::greater:
        return a > b;
    case Compare::greater_equal:
        return a >= b;
    // parse_condition refuses ~ on numeric columns, so parsed conditions do not come here.
    case Compare::has:
        break;
    }
    return false;
}

// A field's value as this record's assignments so far have made it.
using Made = std::vector<std::pair<const Column*, int64_t>>;

// The tables change only when the importer takes the record, so earlier assignments are looked up
// in `made`, newest first. With war at 50, a first "war+=10" makes 60 and a second one starts from
// that 60. The values are in stored units, not the screen's.
int64_t value_now(FieldRef f, int width, int index, const Made& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (it->first->field.table == f.table && it->first->field.offset == f.offset)
            return it->second;
    const uint8_t* p = field_addr(f, index);
    if (width == U8_SIZE) return get_u8(p);
    return width == U16_SIZE ? get_u16(p) : get_u32(p);
}

// The bounds that the screen's entry steps the field within (a linked bound is a u16 field).
std::pair<int64_t, int64_t> bounds(const EditField& f, int index, const Made& made) {
    // Without a linked field the lower bound is 0 and the upper one f.max; with max_from set,
    // f.max is not used. Going through value_now lets an assignment that raises a linked bound
    // make room for a later one.
    int64_t lo = f.min_from.table == Table::none ? 0 : value_now(f.min_from, U16_SIZE, index, made);
    int64_t hi =
        f.max_from.table == Table::none ? f.max : value_now(f.max_from, U16_SIZE, index, made);
    return {lo, hi};
}

// The new cell of a number the screen steps, in the screen's units: clamped into its bounds.
bool stepped_number(const Assignment& a, const EditField& f, int index, Made& made,
                    std::string* cell, int* clamped, std::string* problem) {
    // The tables hold the number divided by this factor. With a factor of 100, say, a stored 50 is
    // 5000 on the screen and "+=200" makes 5200, kept in `made` as 52.
    const int64_t factor = a.column->screen_factor;
    auto [lo, hi] = bounds(f, index, made);
    int64_t old = value_now(f.field, a.column->width, index, made), n = 0;
    bool needs_number = a.how != Assign::maximum && a.how != Assign::minimum;
    if (needs_number && !parse_whole(a.value, &n)) {
        *problem = "'" + a.value + "' is not a whole number";
        return false;
    }
    // In the order of Assign.
    const int64_t made_values[] = {n, old * factor + n, old * factor - n, hi * factor, lo * factor};
    // `how` is the index into the array, so a change to the order of Assign must be made there
    // too.
    int64_t v = made_values[static_cast<int>(a.how)];
    // std::clamp is undefined when its low end is above its high end, which two linked bounds
    // could bring about. The lower bound then wins: 50 and 30 leave only 50.
    int64_t kept = std::clamp(v, lo * factor, std::max(lo, hi) * factor);
    if (kept != v) ++*clamped;
    made.emplace_back(a.column, kept / factor);
    *cell = std::to_string(kept); // import refuses what the screen's steps cannot show
    return true;
}

// The new cell of any other column: names added or taken away, a number moved, or the value
// as given; import's checks then say whether the screens could give it.
bool other_cell(const Assignment& a, int index, std::string* cell, std::string* problem) {
    std::string old = cell_text(*a.column, index);
    if (a.how == Assign::value) {
        *cell = a.value;
        return true;
    }
    // These need the bounds of an EditField, and this way of making a cell has none.
    if (a.how == Assign::maximum || a.how == Assign::minimum) {
        *problem = "max and min are for the numbers an edit screen steps";
        return false;
    }
    if (is_names(*a.column)) {
        std::vector<std::string> names = names_of(old);
        auto at = std::find(names.begin(), names.end(), a.value);
        // Adding a name already in the list, or taking away one that is not, leaves the list as it
        // was and is no problem.
        if (a.how == Assign::add && at == names.end()) names.push_back(a.value);
        if (a.how == Assign::subtract && at != names.end()) names.erase(at);
        *cell = joined(names);
        return true;
    }
    int64_t v = 0, n = 0;
    // Texts and empty links fail here, as there is no old number to add to or take from.
    if (!parse_whole(old, &v) || !parse_whole(a.value, &n)) {
        *problem = "'" + a.value + "' cannot be added to '" + old + "'";
        return false;
    }
    *cell = std::to_string(a.how == Assign::add ? v + n : v - n);
    return true;
}

// In the order of columns(kind); changed_lines relies on that to match cells with columns by
// position.
std::vector<std::string> cells_of(Kind kind, int index) {
    std::vector<std::string> cells;
    for (const Column& c : columns(kind))
        cells.push_back(cell_text(c, index));
    return cells;
}

// Call it after the importer has taken the record, or nothing differs. Looked-up columns are
// compared as well, so a new governor also gives a line for governor_name.
std::string changed_lines(Kind kind, int index, const std::vector<std::string>& before) {
    std::string out;
    std::vector<std::string> after = cells_of(kind, index);
    std::span<const Column> cols = columns(kind);
    for (size_t c = 0; c < cols.size(); ++c)
        if (before[c] != after[c])
            out +=
                record_head(kind, index) + " " + change_text(cols[c], before[c], after[c]) + "\n";
    return out;
}

void set_record(Kind kind, int index, const std::vector<Assignment>& assignments, SetOutcome& out) {
    InputRecord r{record_head(kind, index), kind, {}};
    // Records are counted from 0 inside and from 1 in the number column, as cell_text writes it.
    r.cells.push_back({find_column(kind, "number"), std::to_string(index + 1)});
    Made made;
    for (const Assignment& a : assignments) {
        // Only fields the screen steps as numbers have bounds to clamp into; columns with no such
        // field go to other_cell.
        const EditField* f = screen_field(kind, *a.column);
        std::string cell, problem;
        bool ok = f != nullptr && f->entry == Entry::number
                      ? stepped_number(a, *f, index, made, &cell, &out.clamped, &problem)
                      : other_cell(a, index, &cell, &problem);
        // A failed assignment is reported and left out of the record, and the rest go on, so one
        // run shows the problems of them all.
        if (!ok) out.importer.add_problem(r.where, std::string(a.column->name) + ": " + problem);
        if (ok) r.cells.push_back({a.column, cell});
    }
    // This must come before the add, which changes the tables.
    std::vector<std::string> before = cells_of(kind, index);
    out.importer.add(r);
    out.lines += changed_lines(kind, index, before);
}

} // namespace

bool parse_condition(Kind kind, const std::string& text, Condition* c, std::string* problem) {
    if (!split(kind, text, COMPARES, &c->column, &c->compare, &c->value, problem)) return false;
    bool ordered = c->compare != Compare::equal && c->compare != Compare::not_equal &&
                   c->compare != Compare::has;
    // Links pass, being numeric; names and texts have no order to compare by.
    if (ordered && !numeric(*c->column)) {
        *problem = "'" + text + "': " + c->column->name + " is not a number";
        return false;
    }
    if (c->compare == Compare::has && numeric(*c->column)) {
        *problem = "'" + text + "': ~ is for names and texts, not numbers";
        return false;
    }
    return true;
}

bool parse_assignment(Kind kind, const std::string& text, Assignment* a, std::string* problem) {
    if (!split(kind, text, ASSIGNS, &a->column, &a->how, &a->value, problem)) return false;
    // Only a plain "=" gives the words their meaning: "war+=max" stays an add, and is refused
    // later because "max" is not a whole number. The column is not looked at, so "name=max" also
    // becomes a maximum, which other_cell turns down.
    if (a->how == Assign::value && a->value == MAXIMUM_WORD) a->how = Assign::maximum;
    if (a->how == Assign::value && a->value == MINIMUM_WORD) a->how = Assign::minimum;
    return true;
}

bool meets(const Condition& c, int index) {
    std::string cell = cell_text(*c.column, index);
    if (numeric(*c.column)) return compare_numbers(c.compare, cell, c.value);
    // In a list, ~ wants one whole name; in a text, any part of it will do.
    if (c.compare == Compare::has && is_names(*c.column)) {
        std::vector<std::string> names = names_of(cell);
        return std::find(names.begin(), names.end(), c.value) != names.end();
    }
    if (c.compare == Compare::has) return cell.find(c.value) != std::string::npos;
    // Only = and != are left, as parse_condition lets no ordered comparison through for these
    // columns. A names column is compared as its whole joined text, so the order of the names
    // counts.
    return (cell == c.value) == (c.compare == Compare::equal);
}

SetOutcome apply_set(Kind kind, const std::vector<Condition>& conditions,
                     const std::vector<Assignment>& assignments) {
    SetOutcome out;
    // The list is made in full before the first record is changed.
    for (int index : listed_records(kind)) {
        // With no conditions all_of is true, so every listed record is taken.
        bool all = std::all_of(conditions.begin(), conditions.end(),
                               [&](const Condition& c) { return meets(c, index); });
        if (!all) continue;
        // Counts the records picked, even those whose values turn out the same.
        ++out.matched;
        set_record(kind, index, assignments, out);
    }
    return out;
}

std::string set_summary(const SetOutcome& outcome) {
    std::string out = change_summary(outcome.importer);
    // Counts clamped values, not records: two in one general add 2. Nothing is said when there
    // were none.
    if (outcome.clamped > 0)
        out += ", " + std::to_string(outcome.clamped) +
               (outcome.clamped == 1 ? " value" : " values") + " clamped to the screen's bounds";
    return out;
}

} // namespace tio
