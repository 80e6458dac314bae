// The cursor of the scrolling lists: the entry on the page's top row, the row under the
// highlight, and the moves of Up, Down, Roll Up and Roll Down. The four record lists and the
// item editor's candidates run on it, each handing in its entry count and its drawers.
#pragma once
#include <cstdint>

// Page geometry in a text window whose top is screen line 2: header line, then twenty rows.
constexpr int LIST_PAGE_ROWS = 20;
constexpr int LIST_LAST_ROW = LIST_PAGE_ROWS - 1;
constexpr int LIST_HEADER_Y = 2;       // window line of the header
constexpr int LIST_FIRST_ROW_Y = 3;    // window line of row 0
constexpr int LIST_ROW_TVRAM_LINE = 3; // 0-based attribute-plane line of row 0

struct ListCursor {
    int32_t page_top = 0; // entry on row 0
    int row = 0;          // page row under the highlight
};

// What the moves need of one list.
struct ListView {
    int32_t count;                   // entries
    const char* header;              // the page's header line, ending with "\r\n"
    void (*draw_row)(int32_t entry); // one entry at the output position, ending the line
    int move_left;                   // the first screen column that a one-line move shifts
};

// The header in cyan underline at the window's line 2, then the page's entries from `top` in
// white from line 3, as many as there are up to a page.
void draw_list_page(const ListView& v, int32_t top);

// Up and Down move the highlight one row and, at the page's top or bottom row, the page by one
// line; they stop on the first and the last entry.
void list_line_up(ListCursor& c, const ListView& v);
void list_line_down(ListCursor& c, const ListView& v);
// Roll Up: the next page, the last one ending on the last entry; Roll Down: the previous page,
// the first one starting on entry 0. Either redraws the page with the highlight on row 0, and
// does nothing on the last (first) page.
void list_page_next(ListCursor& c, const ListView& v);
void list_page_prev(ListCursor& c, const ListView& v);

// Up, Down, Roll Up and Roll Down as above; false, with nothing done, for any other key.
bool list_move_key(uint16_t key, ListCursor& c, const ListView& v);

// Waits for a key with `cells` cells from 0-based column `col` of the cursor row reversed.
uint16_t list_read_key(const ListCursor& c, int col, int cells);

// Move rows 1-19 up, or rows 0-18 down, by one line, in screen columns `left` to 75; clear
// the freed row of the window and leave the output position at its start.
void list_shift_up(int left);
void list_shift_down(int left);
