/*
 * Moves a highlight through a list longer than a page, the selected entry being page_top + row
 * throughout. A step past the page's edge shifts the text already on screen and draws just the
 * freed row, while a page step redraws the whole page. The entries themselves are printed through
 * the ListView's draw_row.
 */
#include "editors/list_cursor.h"

#include "console/conio.h"
#include "console/keys.h"
#include "editors/highlight.h"

namespace {

constexpr int ATTR_HEADER = ATTR_UNDERLINE | ATTR_CYAN;

// Absolute 1-based screen lines of rows 0 and 19 (the window's top is line 2), and the last
// column a one-line move shifts.
constexpr int SCREEN_FIRST_ROW_LINE = LIST_FIRST_ROW_Y + 1;
constexpr int SCREEN_LAST_ROW_LINE = SCREEN_FIRST_ROW_LINE + LIST_LAST_ROW;
constexpr int MOVE_RIGHT = 75;
constexpr int LAST_ROW_Y = LIST_FIRST_ROW_Y + LIST_LAST_ROW;

} // namespace

void draw_list_page(const ListView& v, int32_t top) {
    gotoxy(1, LIST_HEADER_Y);
    textattr(ATTR_HEADER);
    cputs(v.header);
    textattr(ATTR_WHITE);
    gotoxy(1, LIST_FIRST_ROW_Y);
    for (int i = 0; i < LIST_PAGE_ROWS && top + i < v.count; ++i)
        v.draw_row(top + i);
}

void list_line_up(ListCursor& c, const ListView& v) {
    if (c.row > 0) {
        --c.row;
    } else if (c.page_top > 0) {
        --c.page_top;
        // The shift leaves the output position on the emptied row, so draw_row must follow at
        // once.
        list_shift_down(v.move_left);
        v.draw_row(c.page_top);
    }
}

void list_line_down(ListCursor& c, const ListView& v) {
    if (c.row < LIST_LAST_ROW) {
        // A short list stops the highlight on its last entry: with 5 entries, row stays at 4. An
        // empty list never moves it.
        if (c.page_top + c.row < v.count - 1) ++c.row;
    } else if (c.page_top + LIST_LAST_ROW < v.count - 1) {
        ++c.page_top;
        list_shift_up(v.move_left);
        v.draw_row(c.page_top + LIST_LAST_ROW);
    }
}

void list_page_next(ListCursor& c, const ListView& v) {
    if (c.page_top + LIST_PAGE_ROWS >= v.count) return;
    c.page_top += LIST_PAGE_ROWS;
    // Keeps the last page full: with 45 entries, page_top goes from 20 to 40 and back to 25,
    // showing 25 to 44. The check above ensures more than a page of entries, so this cannot go
    // negative.
    if (c.page_top > v.count - LIST_PAGE_ROWS) c.page_top = v.count - LIST_PAGE_ROWS;
    draw_list_page(v, c.page_top);
    c.row = 0;
}

void list_page_prev(ListCursor& c, const ListView& v) {
    if (c.page_top <= 0) return;
    c.page_top -= LIST_PAGE_ROWS;
    if (c.page_top < 0) c.page_top = 0;
    draw_list_page(v, c.page_top);
    c.row = 0;
}

bool list_move_key(uint16_t key, ListCursor& c, const ListView& v) {
    switch (key) {
    case KEY_UP:
        list_line_up(c, v);
        return true;
    case KEY_DOWN:
        list_line_down(c, v);
        return true;
    case KEY_ROLL_UP:
        list_page_next(c, v);
        return true;
    case KEY_ROLL_DOWN:
        list_page_prev(c, v);
        return true;
    default:
        return false;
    }
}

uint16_t list_read_key(const ListCursor& c, int col, int cells) {
    return read_key_highlighted(c.row + LIST_ROW_TVRAM_LINE, col, cells);
}

void list_shift_up(int left) {
    movetext(left, SCREEN_FIRST_ROW_LINE + 1, MOVE_RIGHT, SCREEN_LAST_ROW_LINE, left,
             SCREEN_FIRST_ROW_LINE);
    gotoxy(1, LAST_ROW_Y);
    clreol();
}

void list_shift_down(int left) {
    // The source stops one line early so that the copy ends on row 19 and not below the list.
    movetext(left, SCREEN_FIRST_ROW_LINE, MOVE_RIGHT, SCREEN_LAST_ROW_LINE - 1, left,
             SCREEN_FIRST_ROW_LINE + 1);
    gotoxy(1, LIST_FIRST_ROW_Y);
    clreol();
}
