// The general edit screen: his ten numbers, his formations and his specials.
#include "console/conio.h"
#include "console/sjtext.h"
#include "editors/edit.h"
#include "editors/edit_field.h"
#include "editors/linked_name.h"
#include "input/pickers.h"
#include "save/slots.h"

namespace {

constexpr int NAME_X = 16, NAME_Y = 2;
constexpr int LOCATION_X = 16, LOCATION_Y = 3;
constexpr int STAT_X = 18;  // 8-bit values, three columns ending at column 20
constexpr int SCORE_X = 16; // 16-bit values, five columns ending at column 20
constexpr int WAR_Y = 4, INTEL_Y = 5, POLITICS_Y = 6, CHARM_Y = 7, VIGOR_Y = 8;
constexpr int LOYALTY_Y = 9, TRAINING_Y = 10, MORALE_Y = 11, VALOR_Y = 12, EXPERIENCE_Y = 13;
constexpr int FORMATION_Y = 14, SPECIAL_Y = 18;

// Shared by the picker entry in UNIT_FIELDS and the grid drawn in edit_unit, so the formations
// edited and the formations shown come from one place in the record.
constexpr FieldRef FORMATIONS = {Table::b2, B2_FORMATIONS};
constexpr FieldRef SPECIALS = {Table::b1, B1_SPECIALS};

// Ratings share one maximum and one column; the table is a parameter because vigor lies in b3 and
// the others in b1.
constexpr EditField stat(Table t, uint8_t offset, int y) {
    return number_field(NumberSize::byte, {t, offset}, RATING_MAX, STAT_X, y);
}
// Scores all lie in b1, but each brings its own maximum.
constexpr EditField score(uint8_t offset, uint32_t max, int y) {
    return number_field(NumberSize::word, {Table::b1, offset}, max, SCORE_X, y);
}

// The fields in field cursor order, top to bottom.
constexpr EditField UNIT_FIELDS[] = {
    stat(Table::b1, B1_WAR, WAR_Y),           stat(Table::b1, B1_INTEL, INTEL_Y),
    stat(Table::b1, B1_POLITICS, POLITICS_Y), stat(Table::b1, B1_CHARM, CHARM_Y),
    stat(Table::b3, B3_VIGOR, VIGOR_Y),       stat(Table::b1, B1_LOYALTY, LOYALTY_Y),
    stat(Table::b1, B1_TRAINING, TRAINING_Y), stat(Table::b1, B1_MORALE, MORALE_Y),
    score(B1_VALOR, VALOR_MAX, VALOR_Y),      score(B1_EXPERIENCE, EXPERIENCE_MAX, EXPERIENCE_Y),
    picker_field(Entry::jinkei, FORMATIONS),  picker_field(Entry::special, SPECIALS),
};
// Counted from the array, so an entry added to UNIT_FIELDS reaches edit_fields, which gets the
// count separately, without a second change.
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

} // namespace

// The span views a constexpr array of static storage, so it stays valid for the whole run.
std::span<const EditField> unit_fields() {
    return UNIT_FIELDS;
}

// Draws values without their labels and clears nothing itself; the padding in the formats is what
// covers a longer name printed there before.
void edit_unit_d(uint16_t general) {
    const uint8_t* rec = b2_rec(general);
    FieldText name = general_name(rec);
    FieldText kana = general_kana(rec);
    gotoxy(NAME_X, NAME_Y);
    cprintf(SJ("%-10s（%-8s）"), name.s, kana.s);
    gotoxy(LOCATION_X, LOCATION_Y);
    // The location comes from b1, unlike the names, and has no entry in UNIT_FIELDS, so it is
    // shown here but not edited. The two full-width dashes fill the same four columns as the
    // padded name.
    print_linked_city(get_u8(b1_rec(general) + B1_LOCATION), "%-4s", SJ("－－"));
    for (const EditField& f : UNIT_FIELDS)
        draw_field_value(f, general);
}

void edit_unit(uint16_t general) {
    clrscr();
    textattr(ATTR_WHITE);
    draw_labels();
    draw_grid(field_addr(FORMATIONS, general), jin_grid);
    // Set again after the grid so that the next label is white whatever attribute the grid left.
    textattr(ATTR_WHITE);
    draw_label(SPECIAL_Y, SJ("特殊能力："));
    draw_grid(field_addr(SPECIALS, general), spc_grid);
    textattr(ATTR_WHITE);
    edit_unit_d(general);
    edit_fields(UNIT_FIELDS, UNIT_FIELD_COUNT, general);
}
