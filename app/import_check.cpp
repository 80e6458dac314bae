#include "app/import_check.h"

#include <bit>
#include <cstdint>

#include "app/text_codec.h"
#include "input/pickers.h"
#include "save/lookup.h"
#include "save/slots.h"

namespace tio {

namespace {

constexpr int NUMBER_DIGITS_MAX = 10;   // any u32 value; more digits cannot fit a field
constexpr size_t QUOTED_CHARS_MAX = 60; // of a text quoted in a message
constexpr char QUESTION_MARK = '?';
constexpr const char* REPLACEMENT_CHARACTER = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// What is left of a text without its question marks and, when `ascii_only`, without every
// character outside ASCII.
std::string skeleton(const std::string& text, bool ascii_only) {
    std::string out;
    for (char ch : text)
        if (ch != QUESTION_MARK && !(ascii_only && static_cast<uint8_t>(ch) >= 0x80)) out += ch;
    return out;
}

// The given text is the held one with its characters outside ASCII turned into question marks
// (one or several each), or holds the replacement character that a reading in the wrong
// encoding leaves for bytes it could not read.
bool questioned(const std::string& given, const std::string& held) {
    return given.find(REPLACEMENT_CHARACTER) != std::string::npos ||
           (given.find(QUESTION_MARK) != std::string::npos &&
            skeleton(given, false) == skeleton(held, true));
}

// What the screens let a user do with a column.
enum class Edit : uint8_t { none, number, mark, bit_set, owner };

struct Rule {
    Edit edit = Edit::none;
    const EditField* field = nullptr; // the screen's field, for numbers and marks
};

struct Change {
    const Column* column;
    Rule rule;
    uint32_t old_value, new_value;
};

bool same_field(FieldRef a, FieldRef b) {
    return a.table == b.table && a.offset == b.offset;
}

// The edit screens' own tables say which fields can change, and within which bounds.
Rule rule_for(Kind kind, const Column& c) {
    if (c.source == Source::owner) return {Edit::owner, nullptr};
    bool bits = c.source == Source::formations || c.source == Source::specials ||
                c.source == Source::weapons;
    for (const EditField& f : screen_fields(kind)) {
        if (!same_field(f.field, c.field)) continue;
        if (f.entry == Entry::number && c.source == Source::value) return {Edit::number, &f};
        if (f.entry == Entry::mark && c.source == Source::value) return {Edit::mark, &f};
        if (f.entry != Entry::number && f.entry != Entry::mark && bits) return {Edit::bit_set, &f};
    }
    return {};
}

// A whole number in decimal, as a spreadsheet may write it: "80", or "80.0" with a zero
// fraction.
bool parse_number(const std::string& text, uint32_t* value) {
    size_t point = text.find('.');
    std::string digits = text.substr(0, point);
    if (point != std::string::npos &&
        (point + 1 == text.size() || text.find_first_not_of('0', point + 1) != std::string::npos))
        return false;
    if (digits.empty() || digits.size() > NUMBER_DIGITS_MAX) return false;
    uint64_t v = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + static_cast<uint64_t>(ch - '0');
    }
    if (v > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

// A negative whole number ("-5", "-5.0"): below every field's floor.
bool negative_number(const std::string& text) {
    uint32_t magnitude = 0;
    return text.size() > 1 && text[0] == '-' && parse_number(text.substr(1), &magnitude);
}

// A link cell: empty for nobody, or a number.
bool parse_link(const std::string& text, uint32_t* value) {
    if (text.empty()) {
        *value = LINK_NONE;
        return true;
    }
    return parse_number(text, value); // 65535 is the stored form of nobody
}

uint32_t field_value(const Column& c, int index) {
    if (c.source == Source::owner) return item_bn[index];
    const uint8_t* p = field_addr(c.field, index);
    if (c.width == U8_SIZE) return get_u8(p);
    if (c.width == U16_SIZE) return get_u16(p);
    return get_u32(p);
}

void put_field_value(const Column& c, int index, uint32_t v) {
    if (c.source == Source::owner) {
        item_bn[index] = static_cast<uint16_t>(v);
        return;
    }
    uint8_t* p = field_addr(c.field, index);
    if (c.width == U8_SIZE)
        put_u8(p, static_cast<uint8_t>(v));
    else if (c.width == U16_SIZE)
        put_u16(p, static_cast<uint16_t>(v));
    else
        put_u32(p, v);
}

// The entries a bit-set cell names; false with the first name that is none of them.
bool parse_names(Source bit_set, const std::string& text, uint32_t* bits, std::string* bad) {
    const NameSet& set = name_set(bit_set);
    *bits = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(NAME_SEPARATOR, at);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(at, end - at);
        at = end + 1;
        if (name.empty()) continue;
        size_t k = 0;
        while (k < set.names.size() && set.names[k] != name)
            ++k;
        if (k == set.names.size()) {
            *bad = name;
            return false;
        }
        *bits |= uint32_t{1} << (k + set.bit_base);
    }
    return true;
}

uint32_t named_bits(Source bit_set) {
    const NameSet& set = name_set(bit_set);
    uint32_t mask = 0;
    for (size_t k = 0; k < set.names.size(); ++k)
        mask |= uint32_t{1} << (k + set.bit_base);
    return mask;
}

const char* set_word(Source bit_set) {
    if (bit_set == Source::formations) return "formation";
    if (bit_set == Source::specials) return "special ability";
    return "weapon";
}

// A cell that gives the same value as the record holds, in its exported form or as a number.
bool same_cell(const Column& c, const std::string& given, const std::string& current) {
    if (given == current) return true;
    CellType type = cell_type(c);
    if (type != CellType::number && type != CellType::link) return false;
    uint32_t a = 0, b = 0;
    return parse_link(given, &a) && parse_link(current, &b) && a == b;
}

// A value as the screen shows it, in the column's stored units.
uint64_t shown(const Column& c, uint32_t stored) {
    return uint64_t{stored} * c.screen_factor;
}

std::string column_named_by(Kind kind, FieldRef f);

// The lowest value a number field's entry gives, as the screen shows it: "0", or the linked
// field's name and value.
std::string floor_text(Kind kind, const Column& c, const Rule& rule, int index) {
    const EditField* f = rule.field;
    if (f == nullptr || f->min_from.table == Table::none) return "0";
    return column_named_by(kind, f->min_from) + " " +
           std::to_string(get_u16(field_addr(f->min_from, index)) * uint64_t{c.screen_factor});
}

// A number cell in the screen's units, turned into the field's stored units; false with what
// it must be.
bool stored_number(Kind kind, const Column& c, const Rule& rule, const std::string& text, int index,
                   uint32_t* value, std::string* problem) {
    bool parsed = rule.edit == Edit::owner ? parse_link(text, value) : parse_number(text, value);
    if (!parsed && negative_number(text)) {
        *problem = text + " is below " + floor_text(kind, c, rule, index);
        return false;
    }
    if (!parsed) {
        *problem = quoted(text) + " is not a whole number";
        return false;
    }
    if (*value % c.screen_factor != 0) {
        *problem = text + " is not a multiple of " + std::to_string(c.screen_factor) +
                   ": the screen shows the " + c.name + " in steps of " +
                   std::to_string(c.screen_factor);
        return false;
    }
    *value /= c.screen_factor;
    return true;
}

// The value a cell of a changeable column gives the field; false with a problem.
bool new_value(Kind kind, const Column& c, const Rule& rule, const std::string& text, int index,
               uint32_t old, uint32_t* value, std::string* problem) {
    if (rule.edit == Edit::bit_set) {
        uint32_t bits = 0;
        std::string bad;
        if (!parse_names(c.source, text, &bits, &bad)) {
            *problem = quoted(bad) + " is not a " + set_word(c.source) + " the screen offers";
            return false;
        }
        *value = (old & ~named_bits(c.source)) | bits; // bits the picker leaves alone stay
        return true;
    }
    return stored_number(kind, c, rule, text, index, value, problem);
}

std::string column_named_by(Kind kind, FieldRef f) {
    for (const Column& c : columns(kind))
        if (c.source == Source::value && same_field(c.field, f)) return c.name;
    return "?";
}

// The bounds that the screen's entry routine is given: another field's value where the
// screen links them, read as the record now stands (with this import's changes made).
std::string check_number(Kind kind, const Change& ch, int index) {
    const EditField& f = *ch.rule.field;
    bool linked_min = f.min_from.table != Table::none;
    bool linked_max = f.max_from.table != Table::none;
    uint32_t lo = linked_min ? get_u16(field_addr(f.min_from, index)) : 0;
    uint32_t hi = linked_max ? get_u16(field_addr(f.max_from, index)) : f.max;
    uint32_t v = ch.new_value;
    const Column& c = *ch.column;
    // The routines step a value that was already outside its bounds back towards them.
    if (v > std::max(hi, ch.old_value)) {
        std::string bound = linked_max ? column_named_by(kind, f.max_from) + " " : "";
        std::string msg =
            std::to_string(shown(c, v)) + " is above " + bound + std::to_string(shown(c, hi));
        if (ch.old_value > hi)
            msg += " and above " + std::to_string(shown(c, ch.old_value)) + ", its value";
        return msg;
    }
    if (v < std::min(lo, ch.old_value))
        return std::to_string(shown(c, v)) + " is below " + column_named_by(kind, f.min_from) +
               " " + std::to_string(shown(c, lo));
    return "";
}

std::string check_change(Kind kind, const Change& ch, int index) {
    switch (ch.rule.edit) {
    case Edit::number:
        return check_number(kind, ch, index);
    case Edit::mark: {
        uint32_t flipped = ch.old_value ^ MARK_FLIP;
        if (ch.new_value == flipped) return "";
        if (ch.old_value <= MARK_FLIP) return std::to_string(ch.new_value) + " is not 0 or 1";
        return std::to_string(ch.new_value) + " is not " + std::to_string(flipped) +
               ", the only other value the screen gives " + std::to_string(ch.old_value);
    }
    case Edit::bit_set: {
        // The picker refuses a seventh; a general who had more may only lose some.
        int count = std::popcount(ch.new_value);
        bool only_lost = (ch.new_value & ~ch.old_value) == 0;
        if (ch.column->source != Source::specials || count <= SPECIALS_LIMIT || only_lost)
            return "";
        return std::to_string(count) + " special abilities are more than " +
               std::to_string(SPECIALS_LIMIT);
    }
    case Edit::owner:
        if (ch.new_value == LINK_NONE) return "";
        if (ch.new_value < 1 || ch.new_value > GENERAL_NUMBER_MAX)
            return std::to_string(ch.new_value) + " is not a general number (1 to " +
                   std::to_string(GENERAL_NUMBER_MAX) + ", or empty for nobody)";
        if (!general_present(static_cast<int>(ch.new_value) - 1))
            return "general " + std::to_string(ch.new_value) + " is not present";
        return "";
    case Edit::none:
        break;
    }
    return "";
}

} // namespace

std::string quoted(const std::string& text) {
    return "'" + message_text(text, QUOTED_CHARS_MAX) + "'";
}

void Importer::add_problem(std::string where, std::string message) {
    problems_.push_back({std::move(where), std::move(message)});
}

void Importer::add_note(std::string where, std::string message) {
    notes_.push_back({std::move(where), std::move(message)});
}

void Importer::count_text(const std::string& given, const std::string& held) {
    ++texts_differing_;
    if (questioned(given, held)) ++texts_questioned_;
}

bool Importer::any_change() const {
    for (int n : changed_)
        if (n > 0) return true;
    return false;
}

bool Importer::record_index(const InputRecord& r, int* index) {
    const InputCell* number = nullptr;
    for (const InputCell& cell : r.cells)
        if (cell.column->source == Source::number) number = &cell;
    if (number == nullptr) {
        add_problem(r.where, "the record has no number");
        return false;
    }
    uint32_t n = 0;
    int count = record_count(r.kind);
    const char* word = record_word(r.kind, false);
    if (!parse_number(number->text, &n) || n < 1 || n > static_cast<uint32_t>(count)) {
        add_problem(r.where, "number: " + quoted(number->text) + " is not a " + word +
                                 " number (1 to " + std::to_string(count) + ")");
        return false;
    }
    *index = static_cast<int>(n) - 1;
    if (!record_listed(r.kind, *index)) {
        add_problem(r.where, "number: there is no " + std::string(word) + " " + std::to_string(n) +
                                 " in this slot");
        return false;
    }
    auto [at, fresh] = seen_.emplace(std::make_pair(r.kind, *index), r.where);
    if (!fresh) {
        add_problem(r.where, "number: " + std::string(word) + " " + std::to_string(n) +
                                 " is given twice (first at " + at->second + ")");
        return false;
    }
    return true;
}

void Importer::add(const InputRecord& r) {
    int index = 0;
    if (!record_index(r, &index)) return;
    std::vector<Change> changes;
    std::vector<const InputCell*> fixed; // cells of columns the screens cannot change
    std::vector<std::string> before;     // their values before this record's changes
    for (const InputCell& cell : r.cells) {
        const Column& c = *cell.column;
        if (c.source == Source::number) continue;
        Rule rule = rule_for(r.kind, c);
        if (rule.edit == Edit::none) {
            fixed.push_back(&cell);
            before.push_back(cell_text(c, index));
            continue;
        }
        uint32_t old = field_value(c, index), v = 0;
        std::string problem;
        if (!new_value(r.kind, c, rule, cell.text, index, old, &v, &problem)) {
            add_problem(r.where, std::string(c.name) + ": " + problem);
            if (rule.edit == Edit::bit_set) count_text(cell.text, cell_text(c, index));
        } else if (v != old)
            changes.push_back({&c, rule, old, v});
    }
    for (const Change& ch : changes)
        put_field_value(*ch.column, index, ch.new_value);
    for (const Change& ch : changes) {
        std::string problem = check_change(r.kind, ch, index);
        if (!problem.empty()) add_problem(r.where, std::string(ch.column->name) + ": " + problem);
    }
    // A linked name may show the link as it was or as this record changes it.
    for (size_t i = 0; i < fixed.size(); ++i) {
        const Column& c = *fixed[i]->column;
        std::string now = cell_text(c, index);
        if (same_cell(c, fixed[i]->text, before[i]) || same_cell(c, fixed[i]->text, now)) continue;
        if (cell_type(c) == CellType::text) count_text(fixed[i]->text, before[i]);
        add_problem(r.where, std::string(c.name) + ": cannot be changed (it is " +
                                 quoted(before[i]) + ", not " + quoted(fixed[i]->text) + ")");
    }
    if (!changes.empty()) ++changed_[static_cast<int>(r.kind)];
}

std::string change_summary(const Importer& importer) {
    std::string out;
    for (Kind k : KINDS) {
        int n = importer.changed(k);
        if (n == 0) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(n) + " " + record_word(k, n != 1);
    }
    return out.empty() ? "no change: nothing was stored" : out + " changed";
}

} // namespace tio
