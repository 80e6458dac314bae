// The slot's records as tables of named columns: what export writes, import reads and diff
// compares. Every column is a field of the record layouts (or a name it links to), read from
// and written to the loaded slot's tables in place.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editors/edit_field.h"

namespace tio {

// The four record kinds, in the order of the data-kind menu.
enum class Kind : uint8_t { cities, rulers, generals, items };
constexpr Kind KINDS[] = {Kind::cities, Kind::rulers, Kind::generals, Kind::items};
constexpr int KIND_COUNT = 4;

const char* table_name(Kind kind);                  // "cities"
const char* record_word(Kind kind, bool plural);    // "city" or "cities"
bool kind_named(std::string_view name, Kind* kind); // from table_name

// Where a column's value comes from.
enum class Source : uint8_t {
    number,     // the record's number: its index + 1, as links count generals and cities
    value,      // an unsigned number of `width` bytes
    text,       // a Shift-JIS text field of `width` bytes
    formations, // bit sets over the name tables jin, spc and wep
    specials,
    weapons,
    general_link, // a u16 general number, or LINK_NONE
    city_link,    // a u8 city number; above 47 no city
    owner,        // the item's entry of item_bn: a general number or LINK_NONE
    general_name, // the name, or kana, of the general that the link `field` names
    general_kana,
    city_name,  // the name of the city that the u8 link `field` names
    owner_name, // the name of the item's owner
    item_name,  // the item's name from the name table item
};

// How a column's value is written in JSON.
enum class CellType : uint8_t { number, link, text, names };

struct Column {
    const char* name;
    Source source;
    FieldRef field;
    uint8_t width = 0;
    uint8_t screen_factor = 1; // the edit screen shows the stored value times this
};

// The edit screens print "00" after the population's stored hundreds.
constexpr uint8_t POPULATION_SCREEN_FACTOR = 100;

std::span<const Column> columns(Kind kind);
// The changeable fields of the kind's edit screen (none for items, which the item list gives).
std::span<const EditField> screen_fields(Kind kind);
const Column* find_column(Kind kind, std::string_view name);
CellType cell_type(const Column& column);

// The names that a bit-set column's entries show, in entry order, and the field bits they
// stand for.
struct NameSet {
    std::vector<std::string> names; // entry k is bit k + bit_base
    int bit_base = 0;
};
const NameSet& name_set(Source bit_set);

// Records of the loaded slot that the lists show: present generals and rulers, every city and
// item; as indexes, in ascending order.
std::vector<int> listed_records(Kind kind);
int record_count(Kind kind); // the table's size: the numbers run from 1 to this
bool record_listed(Kind kind, int index);

// A cell as export writes it: numbers in decimal, a link to nobody empty, bit sets as the
// names of the entries set, separated by single spaces.
std::string cell_text(const Column& column, int index);
// The name that tells a record in messages: the general's, the city's, the ruler's general's,
// the item's.
std::string record_label(Kind kind, int index);

// The separator of the names in a bit-set cell.
constexpr char NAME_SEPARATOR = ' ';

} // namespace tio
