#include "editors/edit.h"

// Placeholder until the item ownership editor lands: no change.
uint16_t edit_item(int) {
    return ITEM_NO_CHANGE;
}
