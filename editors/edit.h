// The edit screens the lists open on Return.
#pragma once
#include <cstdint>

void edit_unit(uint16_t general);
void edit_unit_d(uint16_t general);
void edit_city(uint16_t city);
void edit_city_d(uint16_t city);
void edit_boss(uint16_t ruler);
void edit_boss_d(uint16_t ruler);

// Result of edit_item: 0 no change, LINK_NONE nobody, otherwise a general number.
constexpr uint16_t ITEM_NO_CHANGE = 0;
uint16_t edit_item(int item_row);
