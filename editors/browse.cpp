// The list browser: one key loop shared by the city, ruler, general and item lists.
#include "editors/browse.h"
#include "editors/highlight.h"

#include "console/conio.h"
#include "console/keys.h"
#include "console/sjtext.h"
#include "editors/edit.h"
#include "save/slots.h"

namespace {

enum ListKind : uint8_t { CITY_LIST, RULER_LIST, GENERAL_LIST, ITEM_LIST };

struct ListParams {
    int highlight_run;     // cells reversed on the cursor row, from column 0
    bool clear_after_edit; // the item editor leaves the list on screen; the others do not
};

constexpr ListParams list_params[] = {
    {58, true},  // CITY_LIST
    {51, true},  // RULER_LIST
    {75, true},  // GENERAL_LIST
    {25, false}, // ITEM_LIST
};

constexpr int LAST_ROW = LIST_PAGE_ROWS - 1;
constexpr int ATTR_HEADER = ATTR_UNDERLINE | ATTR_CYAN;

// Line moves: absolute 1-based screen lines of rows 0 and 19, and the columns moved.
constexpr int SCREEN_FIRST_ROW_LINE = LIST_FIRST_ROW_Y + 1;
constexpr int SCREEN_LAST_ROW_LINE = SCREEN_FIRST_ROW_LINE + LAST_ROW;
constexpr int MOVE_LEFT = 1;
constexpr int MOVE_RIGHT = 75;
constexpr int LAST_ROW_Y = LIST_FIRST_ROW_Y + LAST_ROW;

// Browser state for one run of a list.
struct ListCursor {
    int32_t page_top; // list position on row 0
    int row;          // page row under the highlight
};

// Number of entries, as a signed value of the page top's width.
int32_t list_count(ListKind k) {
    switch (k) {
    case CITY_LIST:
        return CITY_COUNT;
    case RULER_LIST:
        return bs_max;
    case GENERAL_LIST:
        return bu_max;
    case ITEM_LIST:
        return ITEM_COUNT;
    }
    return 0;
}

void print_row(ListKind k, int32_t pos) {
    switch (k) {
    case CITY_LIST:
        disp_city(static_cast<uint16_t>(pos));
        break;
    case RULER_LIST:
        disp_boss(bs_no[pos]);
        break;
    case GENERAL_LIST:
        disp_unit(bu_no[pos]);
        break;
    case ITEM_LIST:
        disp_item(static_cast<uint16_t>(pos));
        break;
    }
}

void draw_page(ListKind k, int32_t page_top) {
    int16_t top = static_cast<int16_t>(page_top);
    switch (k) {
    case CITY_LIST:
        browse_city_sub(top);
        break;
    case RULER_LIST:
        browse_boss_sub(top);
        break;
    case GENERAL_LIST:
        browse_unit_sub(top);
        break;
    case ITEM_LIST:
        browse_item_sub(top);
        break;
    }
}

// The page drawers' shared body: header in cyan underline, then the rows in white.
void draw_list_page(ListKind k, const char* header, int16_t page_top) {
    gotoxy(1, LIST_HEADER_Y);
    textattr(ATTR_HEADER);
    cputs(header);
    textattr(ATTR_WHITE);
    gotoxy(1, LIST_FIRST_ROW_Y);
    int16_t n = static_cast<int16_t>(list_count(k));
    for (int i = 0; i < LIST_PAGE_ROWS; ++i) {
        int16_t pos = static_cast<int16_t>(page_top + i);
        if (pos >= 0 && pos < n) print_row(k, pos);
    }
}

void line_up(ListKind k, ListCursor& c) {
    if (c.row > 0) {
        --c.row;
    } else if (c.page_top > 0) {
        --c.page_top;
        scroll_down();
        print_row(k, c.page_top);
    }
}

void line_down(ListKind k, ListCursor& c) {
    int32_t n = list_count(k);
    if (c.row < LAST_ROW) {
        if (c.page_top + c.row < n - 1) ++c.row;
    } else if (c.page_top + LAST_ROW < n - 1) {
        ++c.page_top;
        scroll_up();
        print_row(k, c.page_top + LAST_ROW);
    }
}

// Roll Up: the next page, the last one ending on the last entry.
void page_next(ListKind k, ListCursor& c) {
    int32_t n = list_count(k);
    if (c.page_top + LIST_PAGE_ROWS >= n) return;
    c.page_top += LIST_PAGE_ROWS;
    if (c.page_top > n - LIST_PAGE_ROWS) c.page_top = n - LIST_PAGE_ROWS;
    draw_page(k, c.page_top);
    c.row = 0;
}

// Roll Down: the previous page, the first one starting on entry 0.
void page_prev(ListKind k, ListCursor& c) {
    if (c.page_top <= 0) return;
    c.page_top -= LIST_PAGE_ROWS;
    if (c.page_top < 0) c.page_top = 0;
    draw_page(k, c.page_top);
    c.row = 0;
}

// Return: the record under the cursor in its edit screen, then the page again.
void open_record(ListKind k, const ListCursor& c) {
    if (list_count(k) == 0) return; // an empty list has no record to open
    int32_t pos = c.page_top + c.row;
    switch (k) {
    case CITY_LIST:
        edit_city(static_cast<uint16_t>(pos));
        break;
    case RULER_LIST:
        edit_boss(bs_no[pos]);
        break;
    case GENERAL_LIST:
        edit_unit(bu_no[pos]);
        break;
    case ITEM_LIST: {
        uint16_t owner = edit_item(c.row);
        if (owner != ITEM_NO_CHANGE) item_bn[pos] = owner;
        break;
    }
    }
    if (list_params[k].clear_after_edit) clrscr();
    draw_page(k, c.page_top);
}

void run_list(ListKind k) {
    ListCursor c{0, 0};
    clrscr();
    draw_page(k, c.page_top);
    for (bool done = false; !done;) {
        uint16_t key =
            read_key_highlighted(c.row + LIST_ROW_TVRAM_LINE, 0, list_params[k].highlight_run);
        switch (key) {
        case KEY_UP:
            line_up(k, c);
            break;
        case KEY_DOWN:
            line_down(k, c);
            break;
        case KEY_ROLL_UP:
            page_next(k, c);
            break;
        case KEY_ROLL_DOWN:
            page_prev(k, c);
            break;
        case KEY_RETURN:
            open_record(k, c);
            break;
        case KEY_ESC:
            done = true;
            break;
        default:
            break;
        }
    }
}

} // namespace

void browse_city() {
    run_list(CITY_LIST);
}
void browse_boss() {
    run_list(RULER_LIST);
}
void browse_unit() {
    run_list(GENERAL_LIST);
}
void browse_item() {
    run_list(ITEM_LIST);
}

void browse_city_sub(int16_t page_top) {
    draw_list_page(CITY_LIST, SJ("都市（カナ）  太  守    人  口  民忠 開発 治水 商業 防御\r\n"),
                   page_top);
}

void browse_boss_sub(int16_t page_top) {
    draw_list_page(RULER_LIST, SJ("名    前（カ  ナ）    参  謀      金    兵 　糧  \r\n"),
                   page_top);
}

void browse_unit_sub(int16_t page_top) {
    draw_list_page(GENERAL_LIST,
                   SJ("名    前（ カナ ）  所在地 武力 知力 政治 魅力 忠誠 兵士数 訓練 士気 "
                      "経験値\r\n"),
                   page_top);
}

void browse_item_sub(int16_t page_top) {
    draw_list_page(ITEM_LIST, SJ(" ア イ テ ム     所 有 者\r\n"), page_top);
}

void scroll_up() {
    movetext(MOVE_LEFT, SCREEN_FIRST_ROW_LINE + 1, MOVE_RIGHT, SCREEN_LAST_ROW_LINE, MOVE_LEFT,
             SCREEN_FIRST_ROW_LINE);
    gotoxy(1, LAST_ROW_Y);
    clreol();
}

void scroll_down() {
    movetext(MOVE_LEFT, SCREEN_FIRST_ROW_LINE, MOVE_RIGHT, SCREEN_LAST_ROW_LINE - 1, MOVE_LEFT,
             SCREEN_FIRST_ROW_LINE + 1);
    gotoxy(1, LIST_FIRST_ROW_Y);
    clreol();
}
