// Record fields by name, the presence tests, the link look-ups and bounded text fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/pickers.h"
#include "save/lookup.h"
#include "save/records.h"
#include "save/slots.h"

namespace {

// Being non-zero, it also shows up in a value read from the wrong place, which zero filler could
// hide.
constexpr uint8_t UNUSED = 0xEE; // every byte of a fixture that no field of the case holds

// Bytes to place from offset `at` onwards, listed in memory order, so numbers are given low byte
// first.
struct Bytes {
    int at;
    std::vector<uint8_t> bytes;
};

// A record of `size` bytes built byte by byte: UNUSED, then the given bytes at their places.
template <size_t N> std::vector<uint8_t> record(int size, const Bytes (&parts)[N]) {
    // The size of the parts is not checked: each one must fit within `size`, or the copy writes
    // past the vector. Where parts overlap, the later one wins.
    std::vector<uint8_t> r(static_cast<size_t>(size), UNUSED);
    for (const Bytes& p : parts)
        for (size_t i = 0; i < p.bytes.size(); ++i)
            r[static_cast<size_t>(p.at) + i] = p.bytes[i];
    return r;
}

// Numbers are little-endian: 0x10, 0x27 is 0x2710, or 10000. The six bytes from offset 12 are six
// separate one-byte fields, and the four from 27 form a single number, 0x80000401.
const Bytes b1_parts[] = {
    {4, {0x10, 0x27}},  // valor 10000
    {6, {0x60, 0xEA}},  // experience 60000
    {8, {0x88, 0x13}},  // soldiers 5000
    {10, {0x06, 0x80}}, // status
    {12, {100, 90, 80, 70, 60, 50}},
    {19, {40, 47}},
    {27, {0x01, 0x04, 0x00, 0x80}},
};
const Bytes b2_parts[] = {{36, {0xFE, 0x1F}}};
const Bytes b3_parts[] = {{2, {99}}};
// The first four bytes read as 0x007A1200, which is 8,000,000. The runs left out, such as bytes 6
// to 11, keep the filler.
const Bytes c1_parts[] = {
    {0, {0x00, 0x12, 0x7A, 0x00}}, // 8,000,000
    {4, {0x90, 0x01}},             // 400
    {12, {0x30, 0x75}},            // 30000
    {14, {0xE7, 0x03}},            // 999
    {18, {0x09, 0x03}},            // 777
    {20, {0x58, 0x02}},            // 600
    {25, {65, 85}},
};
// Offset 18 is also used in c1, where it holds 777; the different value here tells the two records
// apart.
const Bytes c2_parts[] = {
    {18, {0xE7, 0x03}}, // 999
    {28, {0x84, 0x03}}, // 900
    {31, {0x01}},
};
const Bytes bs_parts[] = {
    {0, {0x01, 0x00}},
    {6, {0xC0, 0x0F}},
    {10, {0xE8, 0x03}},             // 1000
    {12, {0xFF, 0xFF}},             // none
    {14, {0xC0, 0xC6, 0x2D, 0x00}}, // 3,000,000
    {18, {0x40, 0x42, 0x0F, 0x00}}, // 1,000,000
};
// The sizes are plain numbers, not the constants of the header, so the fixtures do not follow a
// mistake made there. They must stay below the part lists, because objects at namespace scope in
// one file are initialised in the order they are defined.
const std::vector<uint8_t> b1_fixture = record(31, b1_parts);
const std::vector<uint8_t> b2_fixture = record(38, b2_parts);
const std::vector<uint8_t> b3_fixture = record(7, b3_parts);
const std::vector<uint8_t> c1_fixture = record(30, c1_parts);
const std::vector<uint8_t> c2_fixture = record(32, c2_parts);
const std::vector<uint8_t> bs_fixture = record(77, bs_parts);

// Takes a width of 1, 2 or 4; anything other than 1 or 2 is read as four bytes.
uint32_t get(const uint8_t* p, int width) {
    return width == 1 ? get_u8(p) : width == 2 ? get_u16(p) : get_u32(p);
}
// Keeps only the low bytes of the value: 0xC4D3E2F1 written with width 2 stores 0xE2F1. A width
// other than 1, 2 or 4 writes nothing.
void put(uint8_t* p, int width, uint32_t v) {
    if (width == 1) put_u8(p, static_cast<uint8_t>(v));
    if (width == 2) put_u16(p, static_cast<uint16_t>(v));
    if (width == 4) put_u32(p, v);
}

// The place of a field is given twice, as the constant from the header (`offset`) and as a plain
// number (`first`), so that a wrong constant cannot confirm itself.
struct FieldCase {
    const char* name;
    const std::vector<uint8_t>* fixture;
    int offset; // the named offset under test
    int first;  // the field's first byte and width, as the record layout gives them
    int width;
    uint32_t value; // what the fixture holds there
};

// Within one fixture all the values differ, so a name that points at a neighbouring field fails. A
// new field needs its bytes in the fixture as well as a row here.
const FieldCase field_cases[] = {
    {"valor", &b1_fixture, B1_VALOR, 4, 2, 10000},
    {"experience", &b1_fixture, B1_EXPERIENCE, 6, 2, 60000},
    {"soldiers", &b1_fixture, B1_SOLDIERS, 8, 2, 5000},
    {"status", &b1_fixture, B1_STATUS, 10, 2, 0x8006},
    {"war", &b1_fixture, B1_WAR, 12, 1, 100},
    {"intel", &b1_fixture, B1_INTEL, 13, 1, 90},
    {"politics", &b1_fixture, B1_POLITICS, 14, 1, 80},
    {"charm", &b1_fixture, B1_CHARM, 15, 1, 70},
    {"training", &b1_fixture, B1_TRAINING, 16, 1, 60},
    {"morale", &b1_fixture, B1_MORALE, 17, 1, 50},
    {"loyalty", &b1_fixture, B1_LOYALTY, 19, 1, 40},
    {"location", &b1_fixture, B1_LOCATION, 20, 1, 47},
    {"specials", &b1_fixture, B1_SPECIALS, 27, 4, 0x80000401},
    {"formations", &b2_fixture, B2_FORMATIONS, 36, 2, 0x1FFE},
    {"vigor", &b3_fixture, B3_VIGOR, 2, 1, 99},
    {"reserve", &c1_fixture, C1_RESERVE, 0, 4, 8000000},
    {"governor", &c1_fixture, C1_GOVERNOR, 4, 2, 400},
    {"population", &c1_fixture, C1_POPULATION, 12, 2, 30000},
    {"defense", &c1_fixture, C1_DEFENSE, 14, 2, 999},
    {"develop", &c1_fixture, C1_DEVELOP, 18, 2, 777},
    {"commerce", &c1_fixture, C1_COMMERCE, 20, 2, 600},
    {"flood_control", &c1_fixture, C1_FLOOD_CONTROL, 25, 1, 65},
    {"support", &c1_fixture, C1_SUPPORT, 26, 1, 85},
    {"develop_max", &c2_fixture, C2_DEVELOP_MAX, 18, 2, 999},
    {"commerce_max", &c2_fixture, C2_COMMERCE_MAX, 28, 2, 900},
    {"merchant", &c2_fixture, C2_MERCHANT, 31, 1, 1},
    {"ruler_general", &bs_fixture, BS_RULER_GENERAL, 0, 2, 1},
    {"weapons", &bs_fixture, BS_WEAPONS, 6, 2, 0x0FC0},
    {"fame", &bs_fixture, BS_FAME, 10, 2, 1000},
    {"advisor", &bs_fixture, BS_ADVISOR, 12, 2, 0xFFFF},
    {"gold", &bs_fixture, BS_GOLD, 14, 4, 3000000},
    {"food", &bs_fixture, BS_FOOD, 18, 4, 1000000},
};

} // namespace

TEST(RecordSizes, FillTheSlotTableArea) {
    // c1, c2, bs, b1, b2, b3 and the item owners, as they follow each other in a slot.
    int total = CITY_COUNT * C1_SIZE + CITY_COUNT * C2_SIZE + RULER_COUNT * BS_SIZE +
                GENERAL_COUNT * (B1_SIZE + B2_SIZE + B3_SIZE) + ITEM_COUNT * ITEM_OWNER_SIZE;
    // With 47 cities of 30 + 32 bytes (2,914) and 400 generals of 31 + 38 + 7 bytes (30,400),
    // 1,681 bytes remain for the rulers and the item owners. A changed count or record size breaks
    // the sum.
    EXPECT_EQ(total, 34995);
}

TEST(RecordFields, ReadByName) {
    for (const FieldCase& c : field_cases)
        EXPECT_EQ(get(c.fixture->data() + c.offset, c.width), c.value) << c.name;
}

TEST(RecordFields, WriteByNameChangesOnlyTheField) {
    // Four different bytes, so a swapped byte order or a wrong width shows in the result.
    const uint32_t written = 0xC4D3E2F1;
    for (const FieldCase& c : field_cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, which leaves the shared fixture intact for the next case and for the
        // comparison below.
        std::vector<uint8_t> r = *c.fixture;
        put(r.data() + c.offset, c.width, written);
        // Four bytes need a case of their own, as shifting a 32-bit value by 32 is undefined. For
        // width 2 the mask is 0xFFFF.
        uint32_t mask = c.width == 4 ? 0xFFFFFFFF : (1u << (8 * c.width)) - 1;
        EXPECT_EQ(get(r.data() + c.offset, c.width), written & mask);
        for (int i = 0; i < static_cast<int>(r.size()); ++i) {
            // Uses `first`, not `offset`: reading back through a wrong offset would still return
            // the written value, but the bytes would have changed in the wrong place.
            bool in_field = i >= c.first && i < c.first + c.width;
            // The low byte comes first: offset `first` must hold 0xF1, the next byte 0xE2, then
            // 0xD3 and 0xC4 as far as the width goes.
            uint8_t expected = in_field ? static_cast<uint8_t>(written >> (8 * (i - c.first)))
                                        : (*c.fixture)[static_cast<size_t>(i)];
            EXPECT_EQ(r[static_cast<size_t>(i)], expected) << "byte " << i;
        }
    }
}

TEST(RecordText, ReadWithinTheField) {
    struct Case {
        const char* what;
        std::string bytes; // the field, then bytes that follow it in memory
        size_t size;
        std::string expected;
    };
    // Texts with a NUL inside are given an explicit length, since a std::string made from a bare
    // literal would stop at that NUL. The "ZZ" lies just after the field and would appear in the
    // result if the read went too far. The city name ends in half a character, 0x90, which is kept
    // as it is.
    const Case cases[] = {
        {"general name ended inside", std::string("\x91\x80\x91\x80\0\x41\x42\x43\x44ZZ", 11), 9,
         "\x91\x80\x91\x80"},
        {"general name without NUL", "ABCDEFGHIZZ", 9, "ABCDEFGHI"},
        {"empty field", std::string("\0ABCDEFGHZZ", 11), 9, ""},
        {"general kana without NUL", std::string(27, '\xB1') + "ZZ", 27, std::string(27, '\xB1')},
        {"city name without NUL", "\x97\x8C\x97\x7A\x90ZZ", 5, "\x97\x8C\x97\x7A\x90"},
        {"city kana ended at its last byte", std::string(12, '\xD7') + std::string("\0ZZ", 3), 13,
         std::string(12, '\xD7')},
        {"city kana without NUL", std::string(13, '\xD7') + "ZZ", 13, std::string(13, '\xD7')},
    };
    for (const Case& c : cases) {
        // The size is that of the field, not of the buffer; the result ends at the first NUL or
        // after that many bytes, whichever comes first.
        FieldText t = field_text(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.size);
        EXPECT_EQ(std::string(t.s), c.expected) << c.what;
    }
}

TEST(RecordText, LastRecordOfATableReadsNothingAfterIt) {
    ASSERT_TRUE(alloc_tables());
    // The last city's name and kana, all bytes set and no NUL: the kana is read up to its end.
    uint8_t* last = c2_rec(CITY_COUNT - 1);
    // Filling the whole record removes every NUL, so only the size passed to field_text can end
    // the text: 13 characters for the kana and 5 for the name.
    std::memset(last, 'K', C2_SIZE);
    EXPECT_EQ(std::string(field_text(last + C2_KANA, C2_KANA_SIZE).s), std::string(13, 'K'));
    EXPECT_EQ(std::string(field_text(last + C2_NAME, C2_NAME_SIZE).s), std::string(5, 'K'));
    uint8_t* last_general = b2_rec(GENERAL_COUNT - 1);
    std::memset(last_general, 'G', B2_SIZE);
    EXPECT_EQ(std::string(field_text(last_general + B2_KANA, B2_KANA_SIZE).s),
              std::string(27, 'G'));
    // The tables are global, so each test that allocates them also frees them. Between the two
    // calls the checks are EXPECT, because a failing ASSERT would return at once and skip this
    // line.
    free_tables();
}

TEST(Presence, GeneralByStatusLowBits) {
    struct Case {
        uint8_t lo, hi; // bytes 10 and 11 of the b1 record
        bool present;
    };
    // A general is absent only when the three low bits of byte 10 are all set: 0x07 and 0x0F are
    // absent, while 0x06 and 0xF8 are present. The high byte makes no difference, as 0x07 is
    // absent with 0x00 and with 0x80 after it.
    const Case cases[] = {
        {0x00, 0x00, true},  {0x06, 0x00, true},  {0x05, 0x00, true},  {0x03, 0x00, true},
        {0xF8, 0xFF, true},  {0xFE, 0xFF, true},  {0x07, 0x00, false}, {0x0F, 0x00, false},
        {0x07, 0x80, false}, {0xFF, 0xFF, false},
    };
    ASSERT_TRUE(alloc_tables());
    // The first and the last record cover both ends of the table.
    for (int g : {0, GENERAL_COUNT - 1})
        for (const Case& c : cases) {
            std::memset(b1_rec(g), 0, B1_SIZE); // all other fields empty
            b1_rec(g)[10] = c.lo;
            b1_rec(g)[11] = c.hi;
            // The unary plus turns the uint8_t into an int, so the message shows a number and not
            // a character.
            EXPECT_EQ(general_present(g), c.present) << g << " " << +c.lo << " " << +c.hi;
        }
    free_tables();
}

TEST(Presence, RulerByRulerGeneral) {
    struct Case {
        uint8_t lo, hi; // bytes 0 and 1 of the bs record
        bool present;
    };
    // Only 0xFFFF in full means that there is no ruler. One byte of 0xFF is not enough, and a
    // general number of 0 still counts as present.
    const Case cases[] = {
        {0xFF, 0xFF, false}, {0xFE, 0xFF, true}, {0xFF, 0x7F, true},
        {0xFF, 0x00, true},  {0x00, 0x00, true}, {0x01, 0x00, true},
    };
    ASSERT_TRUE(alloc_tables());
    for (int r : {0, RULER_COUNT - 1})
        for (const Case& c : cases) {
            // Everything else is 0xFF as well, so a ruler found present must owe it to the first
            // two bytes alone.
            std::memset(bs_rec(r), 0xFF, BS_SIZE);
            bs_rec(r)[0] = c.lo;
            bs_rec(r)[1] = c.hi;
            EXPECT_EQ(ruler_present(r), c.present) << r << " " << +c.lo << " " << +c.hi;
        }
    free_tables();
}

TEST(Links, GeneralAndCityNumbers) {
    struct Case {
        const char* what;
        bool city; // a city number, else a general number
        uint32_t number;
        int index; // the record it names, -1 for none
    };
    // Numbers count from 1 and records from 0, so number n names record n - 1. Zero, numbers past
    // the last record and 0xFFFF name none and must give a null pointer.
    const Case cases[] = {
        {"general 0", false, 0, -1},     {"general 1", false, 1, 0},
        {"general 2", false, 2, 1},      {"general 400", false, 400, 399},
        {"general 401", false, 401, -1}, {"general none", false, 0xFFFF, -1},
        {"city 0", true, 0, -1},         {"city 1", true, 1, 0},
        {"city 47", true, 47, 46},       {"city 48", true, 48, -1},
        {"location 255", true, 255, -1},
    };
    ASSERT_TRUE(alloc_tables());
    for (const Case& c : cases) {
        const uint8_t* got = c.city ? city_c2(c.number) : general_b2(c.number);
        const uint8_t* table = c.city ? c2 : b2;
        // Record sizes as plain numbers again, independent of the header: general 400 must be
        // found at 399 * 38 = 15,162 bytes into b2, and city 47 at 46 * 32 = 1,472 into c2.
        int size = c.city ? 32 : 38;
        const uint8_t* expected = c.index < 0 ? nullptr : table + c.index * size;
        EXPECT_EQ(got, expected) << c.what;
    }
    free_tables();
}

TEST(Links, MerchantMark) {
    struct Case {
        uint8_t merchant;
        const char* shown; // a value that names no mark shows a full-width "？"
    };
    // Only 0 and 1 have a mark of their own; 2 and 255 stand for the nearest and the farthest
    // value beyond them.
    const Case cases[] = {{0, "\x81\x7E"}, {1, "\x81\x9B"}, {2, "\x81\x48"}, {255, "\x81\x48"}};
    for (const Case& c : cases) EXPECT_STREQ(mark_text(c.merchant), c.shown) << +c.merchant;
}
