#include "editors/edit.h"

// Placeholder until the city edit screen lands.
void edit_city(uint16_t) {}
void edit_city_d(uint16_t) {}
