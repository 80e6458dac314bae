// The item ownership editor: a list of candidate owners beside the item list.
#include <cstdint>

#include "console/conio.h"
#include "console/keys.h"
#include "console/sjtext.h"
#include "editors/edit.h"
#include "editors/list_cursor.h"
#include "save/slots.h"

namespace {

// The full text window below the title, where the item list lies.
constexpr int FULL_LEFT = 1, FULL_TOP = 2, FULL_RIGHT = 80, FULL_BOTTOM = 25;
// The candidate window on the right half of the screen.
constexpr int CAND_LEFT = 40, CAND_TOP = 2, CAND_RIGHT = 80, CAND_BOTTOM = 25;

// The window line of page row 0 in both windows, where the marker goes.
constexpr int ROW0_Y = LIST_FIRST_ROW_Y;

// The marker beside the item being given: three line pieces and an arrow, eight cells.
constexpr int MARKER_X = 30;
constexpr const char* MARKER_BLANK = "        ";

// One-line moves shift the candidates from this screen column; the highlight is the eight
// name cells of the cursor row from this 0-based column.
constexpr int SCROLL_LEFT = 41;
constexpr int HIGHLIGHT_COL = 41;
constexpr int HIGHLIGHT_CELLS = 8;

// The owner that candidate `entry` stands for.
uint16_t owner_of(int entry) {
    if (entry == bu_max) return LINK_NONE;
    return static_cast<uint16_t>(bu_no[entry] + 1);
}

// Candidate `entry` at the output position, ending the line; only the last entry is nobody,
// and nothing past the presence list is read.
void unit_list_d(int32_t entry) {
    if (entry < 0 || entry >= bu_max) {
        cputs(SJ("  な　　し\r\n"));
        return;
    }
    FieldText name = general_name(b2_rec(bu_no[entry]));
    cprintf("  %-8s\r\n", name.s);
}

// The present generals, then nobody.
ListView candidates() {
    return {bu_max + 1, SJ("新しい所有者\r\n"), unit_list_d, SCROLL_LEFT};
}

// Act on one key; true when it closes the editor.
bool candidate_key(uint16_t key, ListCursor& c, uint16_t& result) {
    if (key == KEY_ESC) return true;
    if (key == KEY_RETURN) {
        result = owner_of(c.page_top + c.row);
        return true;
    }
    list_move_key(key, c, candidates());
    return false;
}

} // namespace

uint16_t edit_item(int item_row) {
    gotoxy(MARKER_X, item_row + ROW0_Y);
    cputs(SJ("\x86\xA2\x86\xA2\x86\xA2→"));
    window(CAND_LEFT, CAND_TOP, CAND_RIGHT, CAND_BOTTOM);
    clrscr();
    ListCursor c;
    draw_list_page(candidates(), c.page_top);
    uint16_t result = ITEM_NO_CHANGE;
    for (bool done = false; !done;)
        done = candidate_key(list_read_key(c, HIGHLIGHT_COL, HIGHLIGHT_CELLS), c, result);
    clrscr();
    window(FULL_LEFT, FULL_TOP, FULL_RIGHT, FULL_BOTTOM);
    gotoxy(MARKER_X, item_row + ROW0_Y);
    cputs(MARKER_BLANK);
    return result;
}
