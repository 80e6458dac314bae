#include "app/check_rules.h"

#include <bit>
#include <map>

#include "input/pickers.h"
#include "save/lookup.h"
#include "save/slots.h"

namespace tio {

namespace {

// The column export writes a screen's field under.
const Column* column_of(Kind kind, FieldRef f) {
    for (const Column& c : columns(kind))
        if (c.source != Source::general_name && c.source != Source::general_kana &&
            c.source != Source::city_name && c.field.table == f.table && c.field.offset == f.offset)
            return &c;
    return nullptr;
}

uint32_t read_field(const EditField& f, int index) {
    const uint8_t* p = field_addr(f.field, index);
    if (f.size == NumberSize::byte) return get_u8(p);
    if (f.size == NumberSize::word) return get_u16(p);
    return get_u32(p);
}

// A number above what its entry routine steps it to: its fixed maximum, or the field that
// bounds it from above (develop by develop_max). The lower bound a maximum takes from its
// value is the same pair, so it is told once, at the value.
std::string number_problem(Kind kind, const EditField& f, int index) {
    uint32_t v = read_field(f, index);
    bool linked = f.max_from.table != Table::none;
    uint32_t hi = linked ? get_u16(field_addr(f.max_from, index)) : f.max;
    if (v <= hi) return "";
    uint64_t factor = column_of(kind, f.field)->screen_factor; // as the screen shows it
    std::string bound = linked ? std::string(column_of(kind, f.max_from)->name) + " " : "";
    return std::to_string(v * factor) + " is above " + bound + std::to_string(hi * factor);
}

// The mark's byte holds one of the two marks.
std::string mark_problem(Kind, const EditField& f, int index) {
    uint8_t v = get_u8(field_addr(f.field, index));
    return v <= MARK_FLIP ? "" : std::to_string(v) + " is not 0 or 1";
}

// The specials picker sets none past the limit.
std::string specials_problem(Kind, const EditField& f, int index) {
    int count = std::popcount(get_u32(field_addr(f.field, index)));
    if (count <= SPECIALS_LIMIT) return "";
    return std::to_string(count) + " special abilities are more than " +
           std::to_string(SPECIALS_LIMIT);
}

// Every bit a formation or weapon picker switches is allowed, and it leaves the others alone.
std::string any_bits(Kind, const EditField&, int) {
    return "";
}

using FieldRule = std::string (*)(Kind, const EditField&, int);

// The rule of each entry routine, in the order of Entry.
constexpr FieldRule FIELD_RULES[] = {number_problem, mark_problem, any_bits, specials_problem,
                                     any_bits};
static_assert(sizeof FIELD_RULES / sizeof FIELD_RULES[0] == static_cast<int>(Entry::weapon) + 1);

void check_fields(Kind kind, std::vector<Finding>& out) {
    for (int index : listed_records(kind))
        for (const EditField& f : screen_fields(kind)) {
            std::string problem = FIELD_RULES[static_cast<int>(f.entry)](kind, f, index);
            if (!problem.empty())
                out.push_back({kind, index, column_of(kind, f.field)->name, problem});
        }
}

// The item list gives an item to a present general or to nobody.
void check_owners(std::vector<Finding>& out) {
    for (int k = 0; k < ITEM_COUNT; ++k) {
        uint16_t owner = item_bn[k];
        std::string problem;
        if (owner == LINK_NONE) continue;
        if (owner < 1 || owner > GENERAL_NUMBER_MAX)
            problem = std::to_string(owner) + " is not a general number (1 to " +
                      std::to_string(GENERAL_NUMBER_MAX) + ", or empty for nobody)";
        else if (!general_present(owner - 1))
            problem = "general " + std::to_string(owner) + " is not present";
        if (!problem.empty()) out.push_back({Kind::items, k, "owner", problem});
    }
}

// The ruler list names each present ruler's general: a general number, and no general twice.
void check_rulers(std::vector<Finding>& out) {
    std::map<uint16_t, int> first_ruler; // general number -> the first ruler naming him
    for (int r : listed_records(Kind::rulers)) {
        uint16_t g = get_u16(bs_rec(r) + BS_RULER_GENERAL);
        std::string problem;
        if (g < 1 || g > GENERAL_NUMBER_MAX)
            problem = std::to_string(g) + " is not a general number (1 to " +
                      std::to_string(GENERAL_NUMBER_MAX) + ")";
        else if (auto [at, fresh] = first_ruler.emplace(g, r); !fresh)
            problem =
                "general " + std::to_string(g) + " is also ruler " + std::to_string(at->second + 1);
        if (!problem.empty()) out.push_back({Kind::rulers, r, "ruler_general", problem});
    }
}

} // namespace

const EditField* screen_field(Kind kind, const Column& column) {
    for (const EditField& f : screen_fields(kind))
        if (column_of(kind, f.field) == &column) return &f;
    return nullptr;
}

std::vector<Finding> check_slot() {
    std::vector<Finding> out;
    check_fields(Kind::cities, out);
    check_rulers(out);
    check_fields(Kind::rulers, out);
    check_fields(Kind::generals, out);
    check_owners(out);
    return out;
}

std::string record_head(Kind kind, int number, const std::string& label) {
    return std::string(table_name(kind)) + " " + std::to_string(number) + " (" + label + ")";
}

std::string record_head(Kind kind, int index) {
    return record_head(kind, index + 1, record_label(kind, index));
}

namespace {

constexpr const char* NOBODY = "nobody";

std::string shown_cell(const Column& c, const std::string& text) {
    bool link = cell_type(c) == CellType::link || c.source == Source::general_name ||
                c.source == Source::owner_name || c.source == Source::city_name ||
                c.source == Source::general_kana;
    return link && text.empty() ? NOBODY : text;
}

} // namespace

std::string change_text(const Column& column, const std::string& from, const std::string& to) {
    return std::string(column.name) + ": " + shown_cell(column, from) + " -> " +
           shown_cell(column, to);
}

std::string finding_line(const Finding& f) {
    return record_head(f.kind, f.index) + " " + f.column + ": " + f.message;
}

} // namespace tio
