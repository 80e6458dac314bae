// The list browser: one key loop shared by the city, ruler, general and item lists.
#include "editors/browse.h"

#include "console/conio.h"
#include "console/keys.h"
#include "console/sjtext.h"
#include "editors/edit.h"
#include "editors/list_cursor.h"
#include "save/slots.h"

namespace {

enum ListKind : uint8_t { CITY_LIST, RULER_LIST, GENERAL_LIST, ITEM_LIST };

struct ListParams {
    void (*draw_row)(int32_t pos);
    int highlight_run;     // cells reversed on the cursor row, from column 0
    bool clear_after_edit; // the item editor leaves the list on screen; the others do not
};

constexpr int MOVE_LEFT = 1; // one-line moves shift the rows from the first column

void city_row(int32_t pos) {
    disp_city(static_cast<uint16_t>(pos));
}
void ruler_row(int32_t pos) {
    disp_boss(bs_no[pos]);
}
void general_row(int32_t pos) {
    disp_unit(bu_no[pos]);
}
void item_row(int32_t pos) {
    disp_item(static_cast<uint16_t>(pos));
}

constexpr ListParams list_params[] = {
    {city_row, 58, true},    // CITY_LIST
    {ruler_row, 51, true},   // RULER_LIST
    {general_row, 75, true}, // GENERAL_LIST
    {item_row, 25, false},   // ITEM_LIST
};

const char* list_header(ListKind k) {
    switch (k) {
    case CITY_LIST:
        return SJ("都市（カナ）  太  守    人  口  民忠 開発 治水 商業 防御\r\n");
    case RULER_LIST:
        return SJ("名    前（カ  ナ）    参  謀      金    兵 　糧  \r\n");
    case GENERAL_LIST:
        return SJ("名    前（ カナ ）  所在地 武力 知力 政治 魅力 忠誠 兵士数 訓練 士気 "
                  "経験値\r\n");
    case ITEM_LIST:
        return SJ(" ア イ テ ム     所 有 者\r\n");
    }
    return "";
}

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

ListView list_view(ListKind k) {
    return {list_count(k), list_header(k), list_params[k].draw_row, MOVE_LEFT};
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
    draw_list_page(list_view(k), c.page_top);
}

void run_list(ListKind k) {
    ListCursor c;
    clrscr();
    draw_list_page(list_view(k), c.page_top);
    for (;;) {
        uint16_t key = list_read_key(c, 0, list_params[k].highlight_run);
        if (key == KEY_ESC) return;
        if (key == KEY_RETURN) open_record(k, c);
        list_move_key(key, c, list_view(k));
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
