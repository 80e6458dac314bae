// The four scrolling record lists: browsers, page drawers, row printers and line moves.
#pragma once
#include <cstdint>

// Page geometry in the text window (1, 2, 80, 25): header line, then twenty rows.
constexpr int LIST_PAGE_ROWS = 20;
constexpr int LIST_HEADER_Y = 2;       // window line of the header
constexpr int LIST_FIRST_ROW_Y = 3;    // window line of row 0
constexpr int LIST_ROW_TVRAM_LINE = 3; // 0-based attribute-plane line of row 0

// Each runs its list until ESC, starting on the first page with the cursor on row 0.
void browse_city();
void browse_boss();
void browse_unit();
void browse_item();

// Header and one page of rows from the given list position.
void browse_city_sub(int16_t page_top);
void browse_boss_sub(int16_t page_top);
void browse_unit_sub(int16_t page_top);
void browse_item_sub(int16_t page_top);

// One row at the output position in the current attribute, ending with "\r\n".
void disp_city(uint16_t city);
void disp_boss(uint16_t ruler);
void disp_unit(uint16_t general);
void disp_item(uint16_t item_number);

// Move rows 1-19 up, or rows 0-18 down, by one line; clear the freed row and leave the
// output position at its start.
void scroll_up();
void scroll_down();
