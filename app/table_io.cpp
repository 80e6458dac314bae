/*
 * Presents the slot's tables as cities, rulers, generals and items, whose cells are all read as
 * text. Constant column lists say where a cell comes from, and cell_text follows the column's
 * source to the field, link or bit set behind it. Nothing here writes to the tables. Record
 * indexes count from 0, while the number column shows them from 1. Other code finds a column by
 * name, asks its cell type, and walks listed_records to leave out absent generals and rulers.
 */
#include "app/table_io.h"

#include <cstring>

#include "app/text_codec.h"
#include "save/lookup.h"
#include "save/names.h"
#include "save/slots.h"

namespace tio {

namespace {

// A column without a field of its own keeps Table::none. Links and the names looked up through
// them leave the width at 0, because cell_text reads them at a fixed size.
constexpr Column col(const char* name, Source source, Table table = Table::none, uint8_t offset = 0,
                     uint8_t width = 0) {
    return Column{name, source, FieldRef{table, offset}, width};
}
constexpr Column number_col() {
    return col("number", Source::number);
}
// The factor turns the stored number into the one shown: with 100, a stored 50 reads as 5000.
constexpr Column value(const char* name, Table table, uint8_t offset, uint8_t width,
                       uint8_t screen_factor = 1) {
    Column c = col(name, Source::value, table, offset, width);
    c.screen_factor = screen_factor;
    return c;
}

// The columns of each table: the record's number, then its fields in the order of its edit
// screen, each link followed by the name it links to.
constexpr Column CITY_COLUMNS[] = {
    number_col(),
    col("name", Source::text, Table::c2, C2_NAME, C2_NAME_SIZE),
    col("kana", Source::text, Table::c2, C2_KANA, C2_KANA_SIZE),
    col("governor", Source::general_link, Table::c1, C1_GOVERNOR),
    col("governor_name", Source::general_name, Table::c1, C1_GOVERNOR),
    value("population", Table::c1, C1_POPULATION, U16_SIZE, POPULATION_SCREEN_FACTOR),
    value("reserve", Table::c1, C1_RESERVE, U32_SIZE),
    value("support", Table::c1, C1_SUPPORT, U8_SIZE),
    value("develop_max", Table::c2, C2_DEVELOP_MAX, U16_SIZE),
    value("develop", Table::c1, C1_DEVELOP, U16_SIZE),
    value("flood_control", Table::c1, C1_FLOOD_CONTROL, U8_SIZE),
    value("commerce_max", Table::c2, C2_COMMERCE_MAX, U16_SIZE),
    value("commerce", Table::c1, C1_COMMERCE, U16_SIZE),
    value("defense", Table::c1, C1_DEFENSE, U16_SIZE),
    value("merchant", Table::c2, C2_MERCHANT, U8_SIZE),
};

// A ruler has no name of its own here: name and kana are those of the general that ruler_general
// points to, so they change with that link.
constexpr Column RULER_COLUMNS[] = {
    number_col(),
    col("ruler_general", Source::general_link, Table::bs, BS_RULER_GENERAL),
    col("name", Source::general_name, Table::bs, BS_RULER_GENERAL),
    col("kana", Source::general_kana, Table::bs, BS_RULER_GENERAL),
    col("advisor", Source::general_link, Table::bs, BS_ADVISOR),
    col("advisor_name", Source::general_name, Table::bs, BS_ADVISOR),
    value("fame", Table::bs, BS_FAME, U16_SIZE),
    value("gold", Table::bs, BS_GOLD, U32_SIZE),
    value("food", Table::bs, BS_FOOD, U32_SIZE),
    col("weapons", Source::weapons, Table::bs, BS_WEAPONS, U16_SIZE),
};

// One general is spread over three tables: vigor comes from b3, the names and formations from b2,
// the rest from b1.
constexpr Column GENERAL_COLUMNS[] = {
    number_col(),
    col("name", Source::text, Table::b2, B2_NAME, B2_NAME_SIZE),
    col("kana", Source::text, Table::b2, B2_KANA, B2_KANA_SIZE),
    col("location", Source::city_link, Table::b1, B1_LOCATION),
    col("location_name", Source::city_name, Table::b1, B1_LOCATION),
    value("soldiers", Table::b1, B1_SOLDIERS, U16_SIZE),
    value("war", Table::b1, B1_WAR, U8_SIZE),
    value("intel", Table::b1, B1_INTEL, U8_SIZE),
    value("politics", Table::b1, B1_POLITICS, U8_SIZE),
    value("charm", Table::b1, B1_CHARM, U8_SIZE),
    value("vigor", Table::b3, B3_VIGOR, U8_SIZE),
    value("loyalty", Table::b1, B1_LOYALTY, U8_SIZE),
    value("training", Table::b1, B1_TRAINING, U8_SIZE),
    value("morale", Table::b1, B1_MORALE, U8_SIZE),
    value("valor", Table::b1, B1_VALOR, U16_SIZE),
    value("experience", Table::b1, B1_EXPERIENCE, U16_SIZE),
    col("formations", Source::formations, Table::b2, B2_FORMATIONS, U16_SIZE),
    col("specials", Source::specials, Table::b1, B1_SPECIALS, U32_SIZE),
};

// These columns have no field to point to; cell_text gets them from the item arrays by index.
constexpr Column ITEM_COLUMNS[] = {
    number_col(),
    col("item", Source::item_name),
    col("owner", Source::owner),
    col("owner_name", Source::owner_name),
};

// Both lists are indexed by the number of the Kind, so they must keep its order. These plural
// names are also the words kind_named accepts.
constexpr const char* TABLE_NAMES[KIND_COUNT] = {"cities", "rulers", "generals", "items"};
constexpr const char* RECORD_WORDS[KIND_COUNT] = {"city", "ruler", "general", "item"};

constexpr uint8_t FULL_WIDTH_SPACE[] = {0x81, 0x40}; // the padding of the item names

int kind_index(Kind kind) {
    return static_cast<int>(kind);
}

// Any width other than one or two bytes is read as four, a width of 0 included, so link columns
// must not pass their own.
uint32_t read_number(const uint8_t* p, int width) {
    if (width == U8_SIZE) return get_u8(p);
    if (width == U16_SIZE) return get_u16(p);
    return get_u32(p);
}

// A name that fills its field has no terminating zero, so the search for one stops at the field's
// size.
std::string text_of(const uint8_t* field, size_t size) {
    return sjis_to_text(field, strnlen(reinterpret_cast<const char*>(field), size));
}

// A number with no general behind it gives an empty text, so a link to nobody shows an empty name
// beside it.
std::string general_text(uint32_t number, int offset, int size) {
    const uint8_t* general = general_b2(number);
    return general ? text_of(general + offset, size) : std::string();
}

// Nobody is written as an empty cell, which is what a condition such as "owner=" looks for.
std::string link_text(uint32_t number) {
    return number == LINK_NONE ? std::string() : std::to_string(number);
}

std::string item_text(int k) {
    size_t n = strnlen(item[k], ITEM_NAME_SIZE);
    const auto* bytes = reinterpret_cast<const uint8_t*>(item[k]);
    // Padding is taken off the end two bytes at a time: ten bytes ending in two such spaces become
    // six. The size test keeps the comparison from reaching before the start of a short or empty
    // name.
    while (n >= sizeof FULL_WIDTH_SPACE &&
           std::memcmp(bytes + n - sizeof FULL_WIDTH_SPACE, FULL_WIDTH_SPACE,
                       sizeof FULL_WIDTH_SPACE) == 0)
        n -= sizeof FULL_WIDTH_SPACE;
    return sjis_to_text(bytes, n);
}

// `names` is the first row of a block of fixed-size rows, so row k begins k * size bytes on. Name
// k belongs to bit k + bit_base.
NameSet make_name_set(const char* names, int count, int size, int bit_base) {
    NameSet s;
    s.bit_base = bit_base;
    for (int k = 0; k < count; ++k)
        s.names.push_back(text_of(reinterpret_cast<const uint8_t*>(names + k * size), size));
    return s;
}

std::string names_text(Source bit_set, uint32_t bits) {
    const NameSet& set = name_set(bit_set);
    std::string out;
    for (size_t k = 0; k < set.names.size(); ++k) {
        // With a bit_base of 2, bits 10100 (20) set names 0 and 2. The names come out in bit
        // order, and a set bit that has no name is passed over.
        if (!(bits >> (k + set.bit_base) & 1)) continue;
        if (!out.empty()) out += NAME_SEPARATOR;
        out += set.names[k];
    }
    return out;
}

} // namespace

const char* table_name(Kind kind) {
    return TABLE_NAMES[kind_index(kind)];
}

const char* record_word(Kind kind, bool plural) {
    return plural ? TABLE_NAMES[kind_index(kind)] : RECORD_WORDS[kind_index(kind)];
}

// The name must match exactly, and *kind is left alone when none does.
bool kind_named(std::string_view name, Kind* kind) {
    for (Kind k : KINDS)
        if (name == table_name(k)) {
            *kind = k;
            return true;
        }
    return false;
}

// The spans and the pointers found in them refer to constant tables that last as long as the
// program, so conditions and assignments may keep a Column pointer.
std::span<const Column> columns(Kind kind) {
    switch (kind) {
    case Kind::cities:
        return CITY_COLUMNS;
    case Kind::rulers:
        return RULER_COLUMNS;
    case Kind::generals:
        return GENERAL_COLUMNS;
    case Kind::items:
        break;
    }
    return ITEM_COLUMNS;
}

std::span<const EditField> screen_fields(Kind kind) {
    if (kind == Kind::generals) return unit_fields();
    if (kind == Kind::cities) return city_fields();
    if (kind == Kind::rulers) return boss_fields();
    // Items have no fields here that a screen steps, so their list is empty.
    return {};
}

const Column* find_column(Kind kind, std::string_view name) {
    for (const Column& c : columns(kind))
        if (name == c.name) return &c;
    return nullptr;
}

// A city link is a plain number because its cell is never empty; general and owner links may be,
// and have a type of their own. Names reached through a link count as text.
CellType cell_type(const Column& column) {
    switch (column.source) {
    case Source::number:
    case Source::value:
    case Source::city_link:
        return CellType::number;
    case Source::general_link:
    case Source::owner:
        return CellType::link;
    case Source::formations:
    case Source::specials:
    case Source::weapons:
        return CellType::names;
    default:
        return CellType::text;
    }
}

const NameSet& name_set(Source bit_set) {
    // The three sets are built together on the first call and kept, so the name tables must be
    // filled by then; later changes to them would not be seen.
    static const NameSet formations =
        make_name_set(jin[0], JIN_COUNT, JIN_SIZE, FORMATION_BIT_BASE);
    static const NameSet specials = make_name_set(spc[0], SPC_COUNT, SPC_SIZE, 0);
    static const NameSet weapons = make_name_set(wep[0], WEP_COUNT, WEP_SIZE, WEAPON_BIT_BASE);
    if (bit_set == Source::formations) return formations;
    if (bit_set == Source::specials) return specials;
    // Any source other than the two above gets the weapons, so ask only for the three bit sets.
    return weapons;
}

int record_count(Kind kind) {
    switch (kind) {
    case Kind::cities:
        return CITY_COUNT;
    case Kind::rulers:
        return RULER_COUNT;
    case Kind::generals:
        return GENERAL_COUNT;
    case Kind::items:
        break;
    }
    return ITEM_COUNT;
}

bool record_listed(Kind kind, int index) {
    // The range is checked first, so the presence tests below get only indexes inside their table.
    // Cities and items have no such test and are listed in full.
    if (index < 0 || index >= record_count(kind)) return false;
    if (kind == Kind::generals) return general_present(index);
    if (kind == Kind::rulers) return ruler_present(index);
    return true;
}

std::vector<int> listed_records(Kind kind) {
    std::vector<int> out;
    for (int i = 0; i < record_count(kind); ++i)
        if (record_listed(kind, i)) out.push_back(i);
    return out;
}

std::string cell_text(const Column& c, int index) {
    // Null for the number and item columns; their cases below do not use it.
    const uint8_t* p = c.field.table == Table::none ? nullptr : field_addr(c.field, index);
    switch (c.source) {
    case Source::number:
        return std::to_string(index + 1);
    case Source::value:
        // Widened to 64 bits before the multiplication, so that a large 32-bit value cannot wrap
        // round.
        return std::to_string(uint64_t{read_number(p, c.width)} * c.screen_factor);
    case Source::city_link:
        // The size is given outright, as the column's own width is 0.
        return std::to_string(read_number(p, U8_SIZE));
    case Source::text:
        return text_of(p, c.width);
    case Source::formations:
    case Source::specials:
    case Source::weapons:
        return names_text(c.source, read_number(p, c.width));
    case Source::general_link:
        return link_text(get_u16(p));
    case Source::owner:
        return link_text(item_bn[index]);
    case Source::general_name:
        return general_text(get_u16(p), B2_NAME, B2_NAME_SIZE);
    case Source::general_kana:
        return general_text(get_u16(p), B2_KANA, B2_KANA_SIZE);
    case Source::city_name: {
        // A location with no city record gives an empty name, though its number is still shown in
        // the link's own cell.
        const uint8_t* city = city_c2(get_u8(p));
        return city ? text_of(city + C2_NAME, C2_NAME_SIZE) : std::string();
    }
    case Source::owner_name:
        return general_text(item_bn[index], B2_NAME, B2_NAME_SIZE);
    case Source::item_name:
        break;
    }
    return item_text(index);
}

std::string record_label(Kind kind, int index) {
    switch (kind) {
    case Kind::cities:
        return text_of(c2_rec(index) + C2_NAME, C2_NAME_SIZE);
    case Kind::rulers:
        // The ruler's record holds only a general's number, so the label is that general's name,
        // and empty if there is no such general.
        return general_text(get_u16(bs_rec(index) + BS_RULER_GENERAL), B2_NAME, B2_NAME_SIZE);
    case Kind::generals:
        return text_of(b2_rec(index) + B2_NAME, B2_NAME_SIZE);
    case Kind::items:
        break;
    }
    return item_text(index);
}

} // namespace tio
