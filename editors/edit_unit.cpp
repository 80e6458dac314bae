#include "editors/edit.h"

// Placeholder until the unit edit screen lands.
void edit_unit(uint16_t) {}
void edit_unit_d(uint16_t) {}
