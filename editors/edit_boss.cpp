#include "editors/edit.h"

// Placeholder until the boss edit screen lands.
void edit_boss(uint16_t) {}
void edit_boss_d(uint16_t) {}
