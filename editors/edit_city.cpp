// The city edit screen: all values of one city, ten of them changeable.
#include "console/conio.h"
#include "console/sjtext.h"
#include "editors/edit.h"
#include "editors/edit_field.h"
#include "editors/linked_name.h"
#include "save/slots.h"

namespace {

constexpr int VALUE_X = 16;    // name, governor, population, reserve and merchant
constexpr int NUMBER_X = 20;   // the 8-bit values: three columns ending at column 22
constexpr int WIDE_X = 18;     // the 16-bit values: five columns ending at column 22
constexpr int HUNDREDS_X = 21; // the "00" after the population's hundreds
constexpr int NAME_Y = 4, GOVERNOR_Y = 5, POPULATION_Y = 6, RESERVE_Y = 7, SUPPORT_Y = 8;
constexpr int DEVELOP_MAX_Y = 9, DEVELOP_Y = 10, FLOOD_CONTROL_Y = 11, COMMERCE_MAX_Y = 12;
constexpr int COMMERCE_Y = 13, DEFENSE_Y = 14, MERCHANT_Y = 15;

constexpr FieldRef DEVELOP = {Table::c1, C1_DEVELOP};
constexpr FieldRef DEVELOP_MAX = {Table::c2, C2_DEVELOP_MAX};
constexpr FieldRef COMMERCE = {Table::c1, C1_COMMERCE};
constexpr FieldRef COMMERCE_MAX = {Table::c2, C2_COMMERCE_MAX};
constexpr FieldRef NO_LINK = {};

// The fields in field cursor order; a maximum and its value bound each other.
constexpr EditField CITY_FIELDS[] = {
    number_field(NumberSize::word, {Table::c1, C1_POPULATION}, POPULATION_MAX, VALUE_X,
                 POPULATION_Y),
    number_field(NumberSize::dword, {Table::c1, C1_RESERVE}, RESERVE_MAX, VALUE_X, RESERVE_Y),
    number_field(NumberSize::byte, {Table::c1, C1_SUPPORT}, RATING_MAX, NUMBER_X, SUPPORT_Y),
    linked_field(DEVELOP_MAX, DEVELOP, NO_LINK, DEVELOPMENT_MAX, WIDE_X, DEVELOP_MAX_Y),
    linked_field(DEVELOP, NO_LINK, DEVELOP_MAX, 0, WIDE_X, DEVELOP_Y),
    number_field(NumberSize::byte, {Table::c1, C1_FLOOD_CONTROL}, RATING_MAX, NUMBER_X,
                 FLOOD_CONTROL_Y),
    linked_field(COMMERCE_MAX, COMMERCE, NO_LINK, DEVELOPMENT_MAX, WIDE_X, COMMERCE_MAX_Y),
    linked_field(COMMERCE, NO_LINK, COMMERCE_MAX, 0, WIDE_X, COMMERCE_Y),
    number_field(NumberSize::word, {Table::c1, C1_DEFENSE}, DEFENSE_MAX, WIDE_X, DEFENSE_Y),
    mark_field({Table::c2, C2_MERCHANT}, VALUE_X, MERCHANT_Y),
};
constexpr int CITY_FIELD_COUNT = sizeof CITY_FIELDS / sizeof CITY_FIELDS[0];

void draw_labels() {
    draw_label(NAME_Y, SJ("都市(ｶﾅ)："));
    draw_label(GOVERNOR_Y, SJ("太守　  ："));
    draw_label(POPULATION_Y, SJ("人口    ："));
    draw_label(RESERVE_Y, SJ("予備兵  ："));
    draw_label(SUPPORT_Y, SJ("民忠    ："));
    draw_label(DEVELOP_MAX_Y, SJ("開発MAX ："));
    draw_label(DEVELOP_Y, SJ("開発　　："));
    draw_label(FLOOD_CONTROL_Y, SJ("治水　　："));
    draw_label(COMMERCE_MAX_Y, SJ("商業MAX ："));
    draw_label(COMMERCE_Y, SJ("商業　　："));
    draw_label(DEFENSE_Y, SJ("防御　　："));
    draw_label(MERCHANT_Y, SJ("商人　　："));
}

} // namespace

std::span<const EditField> city_fields() {
    return CITY_FIELDS;
}

void edit_city_d(uint16_t city) {
    const uint8_t* r1 = c1_rec(city);
    const uint8_t* r2 = c2_rec(city);
    gotoxy(VALUE_X, NAME_Y);
    cprintf(SJ("%-4s（%-6s）"), field_text(r2 + C2_NAME, C2_NAME_SIZE).s,
            field_text(r2 + C2_KANA, C2_KANA_SIZE).s);
    gotoxy(VALUE_X, GOVERNOR_Y);
    print_linked_general(get_u16(r1 + C1_GOVERNOR), "%-8s", SJ(" －－－－ "));
    // Each value as its entry shows it, so that no digit is left behind when it changes.
    for (const EditField& f : CITY_FIELDS)
        draw_field_value(f, city);
    gotoxy(HUNDREDS_X, POPULATION_Y);
    cputs("00");
}

void edit_city(uint16_t city) {
    clrscr();
    textattr(ATTR_WHITE);
    draw_labels();
    edit_city_d(city);
    edit_fields(CITY_FIELDS, CITY_FIELD_COUNT, city);
}
