// The ruler edit screen: name, advisor, fame, gold, food and weapons.
#include "console/conio.h"
#include "console/sjtext.h"
#include "editors/edit.h"
#include "editors/edit_field.h"
#include "save/lookup.h"
#include "save/names.h"

namespace {

constexpr int VALUE_X = 18;
constexpr int FAME_X = 20; // five columns ending at column 24, like gold and food
constexpr int NAME_Y = 4, ADVISOR_Y = 6, FAME_Y = 8, GOLD_Y = 10, FOOD_Y = 12, WEAPON_Y = 14;
constexpr int WEAPONS_PER_LINE = 3, WEAPON_CELL_WIDTH = 9;

// The fields in field cursor order.
constexpr EditField BOSS_FIELDS[] = {
    number_field(Entry::word, {Table::bs, BS_FAME}, FAME_MAX, FAME_X, FAME_Y),
    number_field(Entry::dword, {Table::bs, BS_GOLD}, TREASURY_MAX, VALUE_X, GOLD_Y),
    number_field(Entry::dword, {Table::bs, BS_FOOD}, TREASURY_MAX, VALUE_X, FOOD_Y),
    picker_field(Entry::weapon),
};
constexpr int BOSS_FIELD_COUNT = sizeof BOSS_FIELDS / sizeof BOSS_FIELDS[0];

void draw_labels() {
    draw_label(NAME_Y, SJ("名前(ｶﾅ)  ："));
    draw_label(ADVISOR_Y, SJ("参謀　    ："));
    draw_label(FAME_Y, SJ("名声ﾎﾟｲﾝﾄ ："));
    draw_label(GOLD_Y, SJ("金　      ："));
    draw_label(FOOD_Y, SJ("兵糧      ："));
    draw_label(WEAPON_Y, SJ("所持兵器  ："));
}

void draw_weapons(uint16_t ruler) {
    uint16_t owned = get_u16(bs_rec(ruler) + BS_WEAPONS);
    for (int k = 0; k < WEP_COUNT; ++k) {
        gotoxy(VALUE_X + WEAPON_CELL_WIDTH * (k % WEAPONS_PER_LINE),
               WEAPON_Y + k / WEAPONS_PER_LINE);
        draw_name_cell("%-8s ", wep[k], owned >> (k + WEAPON_BIT_BASE) & 1);
    }
}

// A ruler whose general number names no general shows dashes for the name.
void draw_name(uint16_t ruler_general) {
    const uint8_t* general = general_b2(ruler_general);
    gotoxy(VALUE_X, NAME_Y);
    if (!general) {
        cprintf(SJ("%-8s（%-10s）"), SJ("－－－－"), "");
        return;
    }
    cprintf(SJ("%-8s（%-10s）"), field_text(general + B2_NAME, B2_NAME_SIZE).s,
            field_text(general + B2_KANA, B2_KANA_SIZE).s);
}

// None (0xFFFF) and a number that names no general show the dashes.
void draw_advisor(uint16_t advisor) {
    const uint8_t* general = general_b2(advisor);
    gotoxy(VALUE_X, ADVISOR_Y);
    if (general)
        cprintf("%-8s", field_text(general + B2_NAME, B2_NAME_SIZE).s);
    else
        cputs(SJ("－－－－"));
}

} // namespace

std::span<const EditField> boss_fields() {
    return BOSS_FIELDS;
}

void edit_boss_d(uint16_t ruler) {
    const uint8_t* rec = bs_rec(ruler);
    draw_name(get_u16(rec + BS_RULER_GENERAL));
    draw_advisor(get_u16(rec + BS_ADVISOR));
    // Each number as its entry shows it, so that no digit is left behind when it changes.
    for (const EditField& f : BOSS_FIELDS)
        draw_field_value(f, ruler);
}

void edit_boss(uint16_t ruler) {
    clrscr();
    textattr(ATTR_WHITE);
    draw_labels();
    draw_weapons(ruler);
    textattr(ATTR_WHITE);
    edit_boss_d(ruler);
    edit_fields(BOSS_FIELDS, BOSS_FIELD_COUNT, ruler);
}
