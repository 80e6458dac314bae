// The item ownership editor: a list of candidate owners beside the item list.
#include <cstdint>

#include "console/conio.h"
#include "console/keys.h"
#include "console/sjtext.h"
#include "editors/edit.h"
#include "editors/highlight.h"
#include "save/slots.h"

// One page of candidates, from entry `top`: the present generals, then nobody.
void unit_list(int32_t top);
// Candidate `entry` at the output position, ending the line.
void unit_list_d(int entry);
void scroll_up_i();
void scroll_down_i();

namespace {

// The full text window below the title, where the item list lies.
constexpr int FULL_LEFT = 1, FULL_TOP = 2, FULL_RIGHT = 80, FULL_BOTTOM = 25;
// The candidate window on the right half of the screen.
constexpr int CAND_LEFT = 40, CAND_TOP = 2, CAND_RIGHT = 80, CAND_BOTTOM = 25;

// Window lines of the header and of page row 0, the same in both windows.
constexpr int HEADER_Y = 2;
constexpr int ROW0_Y = 3;
constexpr int PAGE_ROWS = 20;
constexpr int LAST_ROW = PAGE_ROWS - 1;

// The marker beside the item being given: three line pieces and an arrow, eight cells.
constexpr int MARKER_X = 30;
constexpr const char* MARKER_BLANK = "        ";

// Screen rectangle (1-based, absolute) that a one-line scroll moves.
constexpr int SCROLL_LEFT = 41, SCROLL_RIGHT = 75;
constexpr int SCREEN_ROW0 = ROW0_Y + FULL_TOP - 1; // screen line of page row 0
constexpr int SCREEN_ROW_LAST = SCREEN_ROW0 + LAST_ROW;

// The highlight: the eight name cells of the cursor row, in 0-based attribute plane cells.
constexpr int HIGHLIGHT_LINE0 = SCREEN_ROW0 - 1;
constexpr int HIGHLIGHT_COL = 41;
constexpr int HIGHLIGHT_CELLS = 8;

constexpr int ATTR_HEADER = ATTR_CYAN | ATTR_UNDERLINE;

// The owner that candidate `entry` stands for.
uint16_t owner_of(int entry) {
    if (entry == bu_max) return LINK_NONE;
    return static_cast<uint16_t>(bu_no[entry] + 1);
}

void key_up(int32_t& top, int& row) {
    if (row > 0) {
        --row;
    } else if (top > 0) {
        --top;
        scroll_down_i();
        unit_list_d(top);
    }
}

void key_down(int32_t& top, int& row) {
    if (row < LAST_ROW) {
        if (top + row < bu_max) ++row;
    } else if (top + LAST_ROW < bu_max) {
        ++top;
        scroll_up_i();
        unit_list_d(top + LAST_ROW);
    }
}

// The last page is the one whose last row is the no-owner entry.
void key_roll_up(int32_t& top, int& row) {
    if (top + PAGE_ROWS > bu_max) return;
    top += PAGE_ROWS;
    if (top > bu_max - LAST_ROW) top = bu_max - LAST_ROW;
    unit_list(top);
    row = 0;
}

void key_roll_down(int32_t& top, int& row) {
    if (top <= 0) return;
    top -= PAGE_ROWS;
    if (top < 0) top = 0;
    unit_list(top);
    row = 0;
}

// Act on one key; true when it closes the editor.
bool candidate_key(uint16_t key, int32_t& top, int& row, uint16_t& result) {
    switch (key) {
    case KEY_ESC:
        return true;
    case KEY_RETURN:
        result = owner_of(top + row);
        return true;
    case KEY_UP:
        key_up(top, row);
        break;
    case KEY_DOWN:
        key_down(top, row);
        break;
    case KEY_ROLL_UP:
        key_roll_up(top, row);
        break;
    case KEY_ROLL_DOWN:
        key_roll_down(top, row);
        break;
    default:
        break;
    }
    return false;
}

} // namespace

void unit_list_d(int entry) {
    // Only the last entry is nobody; nothing past the presence list is read.
    if (entry < 0 || entry >= bu_max) {
        cputs(SJ("  な　　し\r\n"));
        return;
    }
    FieldText name = field_text(b2_rec(bu_no[entry]) + B2_NAME, B2_NAME_SIZE);
    cprintf("  %-8s\r\n", name.s);
}

void unit_list(int32_t top) {
    gotoxy(1, HEADER_Y);
    textattr(ATTR_HEADER);
    cputs(SJ("新しい所有者\r\n"));
    textattr(ATTR_WHITE);
    gotoxy(1, ROW0_Y);
    for (int i = 0; i < PAGE_ROWS && top + i <= bu_max; ++i)
        unit_list_d(top + i);
}

void scroll_up_i() {
    movetext(SCROLL_LEFT, SCREEN_ROW0 + 1, SCROLL_RIGHT, SCREEN_ROW_LAST, SCROLL_LEFT, SCREEN_ROW0);
    gotoxy(1, ROW0_Y + LAST_ROW);
    clreol();
}

void scroll_down_i() {
    movetext(SCROLL_LEFT, SCREEN_ROW0, SCROLL_RIGHT, SCREEN_ROW_LAST - 1, SCROLL_LEFT,
             SCREEN_ROW0 + 1);
    gotoxy(1, ROW0_Y);
    clreol();
}

uint16_t edit_item(int item_row) {
    gotoxy(MARKER_X, item_row + ROW0_Y);
    cputs(SJ("\x86\xA2\x86\xA2\x86\xA2→"));
    window(CAND_LEFT, CAND_TOP, CAND_RIGHT, CAND_BOTTOM);
    clrscr();
    int32_t top = 0;
    unit_list(top);
    int row = 0;
    uint16_t result = ITEM_NO_CHANGE;
    for (bool done = false; !done;) {
        uint16_t key = read_key_highlighted(HIGHLIGHT_LINE0 + row, HIGHLIGHT_COL, HIGHLIGHT_CELLS);
        done = candidate_key(key, top, row, result);
    }
    clrscr();
    window(FULL_LEFT, FULL_TOP, FULL_RIGHT, FULL_BOTTOM);
    gotoxy(MARKER_X, item_row + ROW0_Y);
    cputs(MARKER_BLANK);
    return result;
}
