// The four scrolling record lists: browsers and row printers.
#pragma once
#include <cstdint>

// Each runs its list until ESC, starting on the first page with the cursor on row 0.
void browse_city();
void browse_boss();
void browse_unit();
void browse_item();

// One row at the output position in the current attribute, ending with "\r\n".
void disp_city(uint16_t city);
void disp_boss(uint16_t ruler);
void disp_unit(uint16_t general);
void disp_item(uint16_t item_number);
