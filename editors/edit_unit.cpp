// The general edit screen: his ten numbers, his formations and his specials.
#include "console/conio.h"
#include "console/sjtext.h"
#include "editors/edit.h"
#include "editors/edit_field.h"
#include "input/pickers.h"
#include "save/lookup.h"
#include "save/names.h"

namespace {

constexpr int NAME_X = 16, NAME_Y = 2;
constexpr int LOCATION_X = 16, LOCATION_Y = 3;
constexpr int STAT_X = 18;  // 8-bit values, three columns ending at column 20
constexpr int SCORE_X = 16; // 16-bit values, five columns ending at column 20
constexpr int WAR_Y = 4, INTEL_Y = 5, POLITICS_Y = 6, CHARM_Y = 7, VIGOR_Y = 8;
constexpr int LOYALTY_Y = 9, TRAINING_Y = 10, MORALE_Y = 11, VALOR_Y = 12, EXPERIENCE_Y = 13;
constexpr int FORMATION_Y = 14, SPECIAL_Y = 18;
constexpr int GRID_X = 16;
constexpr int FORMATIONS_PER_LINE = 4, SPECIALS_PER_LINE = 8;

constexpr EditField stat(Table t, uint8_t offset, int y) {
    return number_field(Entry::byte, {t, offset}, RATING_MAX, STAT_X, y);
}
constexpr EditField score(uint8_t offset, uint32_t max, int y) {
    return number_field(Entry::word, {Table::b1, offset}, max, SCORE_X, y);
}

// The fields in field cursor order, top to bottom.
constexpr EditField UNIT_FIELDS[] = {
    stat(Table::b1, B1_WAR, WAR_Y),
    stat(Table::b1, B1_INTEL, INTEL_Y),
    stat(Table::b1, B1_POLITICS, POLITICS_Y),
    stat(Table::b1, B1_CHARM, CHARM_Y),
    stat(Table::b3, B3_VIGOR, VIGOR_Y),
    stat(Table::b1, B1_LOYALTY, LOYALTY_Y),
    stat(Table::b1, B1_TRAINING, TRAINING_Y),
    stat(Table::b1, B1_MORALE, MORALE_Y),
    score(B1_VALOR, VALOR_MAX, VALOR_Y),
    score(B1_EXPERIENCE, EXPERIENCE_MAX, EXPERIENCE_Y),
    picker_field(Entry::jinkei),
    picker_field(Entry::special),
};
constexpr int UNIT_FIELD_COUNT = sizeof UNIT_FIELDS / sizeof UNIT_FIELDS[0];

void draw_labels() {
    draw_label(NAME_Y, SJ("名前(ｶﾅ)："));
    draw_label(LOCATION_Y, SJ("所在地  ："));
    draw_label(WAR_Y, SJ("武力　  ："));
    draw_label(INTEL_Y, SJ("知力    ："));
    draw_label(POLITICS_Y, SJ("政治    ："));
    draw_label(CHARM_Y, SJ("魅力　　："));
    draw_label(VIGOR_Y, SJ("気力　　："));
    draw_label(LOYALTY_Y, SJ("忠誠　　："));
    draw_label(TRAINING_Y, SJ("訓練　　："));
    draw_label(MORALE_Y, SJ("士気　　："));
    draw_label(VALOR_Y, SJ("勇名　　："));
    draw_label(EXPERIENCE_Y, SJ("経験値　："));
    draw_label(FORMATION_Y, SJ("陣形　　："));
}

void draw_formations(uint16_t general) {
    uint16_t set = get_u16(b2_rec(general) + B2_FORMATIONS);
    for (int k = 0; k < JIN_COUNT; ++k) {
        if (k % FORMATIONS_PER_LINE == 0) gotoxy(GRID_X, FORMATION_Y + k / FORMATIONS_PER_LINE);
        draw_name_cell("%4s ", jin[k], set >> (k + FORMATION_BIT_BASE) & 1);
    }
}

// Draws the specials and counts the set ones into sp_max.
void draw_specials(uint16_t general) {
    uint32_t set = get_u32(b1_rec(general) + B1_SPECIALS);
    for (int k = 0; k < SPC_COUNT; ++k) {
        bool on = set >> k & 1;
        if (on) ++sp_max;
        if (k % SPECIALS_PER_LINE == 0) gotoxy(GRID_X, SPECIAL_Y + k / SPECIALS_PER_LINE);
        draw_name_cell("%4s ", spc[k], on);
    }
}

} // namespace

std::span<const EditField> unit_fields() {
    return UNIT_FIELDS;
}

void edit_unit_d(uint16_t general) {
    const uint8_t* rec = b2_rec(general);
    FieldText name = field_text(rec + B2_NAME, B2_NAME_SIZE);
    FieldText kana = field_text(rec + B2_KANA, B2_KANA_SIZE);
    gotoxy(NAME_X, NAME_Y);
    cprintf(SJ("%-10s（%-8s）"), name.s, kana.s);
    gotoxy(LOCATION_X, LOCATION_Y);
    const uint8_t* city = city_c2(get_u8(b1_rec(general) + B1_LOCATION));
    if (city)
        cprintf("%-4s", field_text(city + C2_NAME, C2_NAME_SIZE).s);
    else
        cputs(SJ("－－"));
    for (const EditField& f : UNIT_FIELDS)
        draw_field_value(f, general);
}

void edit_unit(uint16_t general) {
    sp_max = 0;
    clrscr();
    textattr(ATTR_WHITE);
    draw_labels();
    draw_formations(general);
    textattr(ATTR_WHITE);
    draw_label(SPECIAL_Y, SJ("特殊能力："));
    draw_specials(general);
    textattr(ATTR_WHITE);
    edit_unit_d(general);
    edit_fields(UNIT_FIELDS, UNIT_FIELD_COUNT, general);
}
