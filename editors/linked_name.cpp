/*
 * Resolves a link number with one lookup per call and prints either the name found or, for a null
 * record, the caller's dashes.
 */
#include "editors/linked_name.h"

#include "console/conio.h"
#include "save/lookup.h"

void print_linked_general(uint32_t number, const char* format, const char* dashes) {
    const uint8_t* rec = general_b2(number);
    if (rec == nullptr) {
        // Printed as they stand, so the dashes must bring their own padding and line end.
        cputs(dashes);
        return;
    }
    cprintf(format, general_name(rec).s, general_kana(rec).s);
}

void print_linked_city(uint32_t number, const char* format, const char* dashes) {
    const uint8_t* rec = city_c2(number);
    if (rec == nullptr) {
        cputs(dashes);
        return;
    }
    cprintf(format, field_text(rec + C2_NAME, C2_NAME_SIZE).s);
}
