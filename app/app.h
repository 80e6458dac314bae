// The program shell: start-up, the slot menu, the data-kind menu, the store prompt, shut-down.
#pragma once
#include <cstdint>

// The whole life of the program; ends through dos_exit with the exit status.
[[noreturn]] void zv_main();

// The slot menu: the slot picked, its tables loaded, or a number outside 0-9 for Esc.
int8_t select_data();
void edit_main();
// Ask whether to store the slot and store it on "y"; asks again while storing fails.
void store_prompt(int8_t slot);

// Release what a run that was cut short still holds (test harness only).
void zv_abandon();
