// The ruler edit screen: name, advisor, fame, gold, food and weapons.
#include "console/conio.h"
#include "console/sjtext.h"
#include "editors/edit.h"
#include "editors/edit_field.h"
#include "editors/linked_name.h"
#include "input/pickers.h"
#include "save/slots.h"

namespace {

constexpr int VALUE_X = 18;
constexpr int FAME_X = 20; // five columns ending at column 24, like gold and food
constexpr int NAME_Y = 4, ADVISOR_Y = 6, FAME_Y = 8, GOLD_Y = 10, FOOD_Y = 12, WEAPON_Y = 14;

constexpr FieldRef WEAPONS = {Table::bs, BS_WEAPONS};

// The fields in field cursor order.
constexpr EditField BOSS_FIELDS[] = {
    number_field(NumberSize::word, {Table::bs, BS_FAME}, FAME_MAX, FAME_X, FAME_Y),
    number_field(NumberSize::dword, {Table::bs, BS_GOLD}, TREASURY_MAX, VALUE_X, GOLD_Y),
    number_field(NumberSize::dword, {Table::bs, BS_FOOD}, TREASURY_MAX, VALUE_X, FOOD_Y),
    picker_field(Entry::weapon, WEAPONS),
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

} // namespace

std::span<const EditField> boss_fields() {
    return BOSS_FIELDS;
}

void edit_boss_d(uint16_t ruler) {
    const uint8_t* rec = bs_rec(ruler);
    gotoxy(VALUE_X, NAME_Y);
    print_linked_general(get_u16(rec + BS_RULER_GENERAL), SJ("%-8s（%-10s）"),
                         SJ("－－－－（          ）"));
    gotoxy(VALUE_X, ADVISOR_Y);
    print_linked_general(get_u16(rec + BS_ADVISOR), "%-8s", SJ("－－－－"));
    // Each number as its entry shows it, so that no digit is left behind when it changes.
    for (const EditField& f : BOSS_FIELDS)
        draw_field_value(f, ruler);
}

void edit_boss(uint16_t ruler) {
    clrscr();
    textattr(ATTR_WHITE);
    draw_labels();
    draw_grid(field_addr(WEAPONS, ruler), wep_grid);
    textattr(ATTR_WHITE);
    edit_boss_d(ruler);
    edit_fields(BOSS_FIELDS, BOSS_FIELD_COUNT, ruler);
}
