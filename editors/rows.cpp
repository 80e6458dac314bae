// The row printers of the four lists: one record's fields in fixed-width columns.
#include "console/conio.h"
#include "console/sjtext.h"
#include "editors/browse.h"
#include "editors/linked_name.h"
#include "save/names.h"
#include "save/slots.h"

void disp_unit(uint16_t general) {
    const uint8_t* r1 = b1_rec(general);
    const uint8_t* r2 = b2_rec(general);
    cprintf("%-8s %-10s ", general_name(r2).s, general_kana(r2).s);
    // The format and the dashes both take seven columns, so the numbers after them line up either
    // way.
    print_linked_city(get_u8(r1 + B1_LOCATION), " %-4s  ", SJ(" －－  "));
    cprintf(" %3u  %3u  %3u  %3u  %3u ", get_u8(r1 + B1_WAR), get_u8(r1 + B1_INTEL),
            get_u8(r1 + B1_POLITICS), get_u8(r1 + B1_CHARM), get_u8(r1 + B1_LOYALTY));
    cprintf(" %5u  %3u  %3u  %5u\r\n", get_u16(r1 + B1_SOLDIERS), get_u8(r1 + B1_TRAINING),
            get_u8(r1 + B1_MORALE), get_u16(r1 + B1_EXPERIENCE));
}

// The record holds general numbers instead of names, so the ruler and the advisor are both looked
// up through their links.
void disp_boss(uint16_t ruler) {
    const uint8_t* rec = bs_rec(ruler);
    print_linked_general(get_u16(rec + BS_RULER_GENERAL), "%-8s %-10s ",
                         SJ("－－－－ －－－－－ "));
    print_linked_general(get_u16(rec + BS_ADVISOR), " %-8s ", SJ(" －－－－ "));
    // The casts make the arguments match %lu whatever type uint32_t is on the platform.
    cprintf(" %7lu  %7lu\r\n", static_cast<unsigned long>(get_u32(rec + BS_GOLD)),
            static_cast<unsigned long>(get_u32(rec + BS_FOOD)));
}

void disp_city(uint16_t city) {
    const uint8_t* r1 = c1_rec(city);
    const uint8_t* r2 = c2_rec(city);
    cprintf("%-4s %-6s ", field_text(r2 + C2_NAME, C2_NAME_SIZE).s,
            field_text(r2 + C2_KANA, C2_KANA_SIZE).s);
    print_linked_general(get_u16(r1 + C1_GOVERNOR), " %-8s ", SJ(" －－－－ "));
    // The population is kept in hundreds and the two zeros are literal text: a stored 1234 prints
    // as 123400.
    cprintf(" %5u00   %3u ", get_u16(r1 + C1_POPULATION), get_u8(r1 + C1_SUPPORT));
    cprintf(" %3u  %3u  %3u  %3u\r\n", get_u16(r1 + C1_DEVELOP), get_u8(r1 + C1_FLOOD_CONTROL),
            get_u16(r1 + C1_COMMERCE), get_u16(r1 + C1_DEFENSE));
}

// The number indexes item and item_bn alike and is not checked here, so it must be valid for both.
// The dashes carry the same line end as the format, so the row is finished whether or not a
// general is linked.
void disp_item(uint16_t item_number) {
    cprintf("%-12s ", item[item_number]);
    print_linked_general(item_bn[item_number], "    %-8s\r\n", SJ("    －－－－\r\n"));
}
