// The slot menu, the data-kind menu and the store prompt.
#include <cstring>

#include "app/app.h"
#include "console/conio.h"
#include "console/keys.h"
#include "console/sjtext.h"
#include "editors/browse.h"
#include "save/slots.h"

namespace {

// Reading a summary leaves the file SUMMARY_SIZE bytes into the slot; skipping this many more
// lands on the next slot's summary.
constexpr long SUMMARY_SKIP = SLOT_SIZE - SUMMARY_SIZE;
constexpr int SLOT_ROW_X = 8, SLOT_ROW_Y0 = 6;
constexpr int QUESTION_X = 10, QUESTION_Y = 18;
constexpr int UNSAVED_X = 10, UNSAVED_Y = 20;
constexpr int MENU_X = 12;
constexpr int MENU_CITY_Y = 6, MENU_BOSS_Y = 8, MENU_UNIT_Y = 10, MENU_ITEM_Y = 12;
constexpr int SLOT_DIGIT_MASK = 0x0F; // '0' to '9' carry the slot number in the low four bits
constexpr int PROMPT_X = 1, PROMPT_Y = 24;
constexpr int ATTR_RED_REVERSE = ATTR_RED | ATTR_REVERSE;
constexpr int8_t LEAVE = -1;

void draw_slot_row(int s, const uint8_t* summary, bool& saved) {
    gotoxy(SLOT_ROW_X, s + SLOT_ROW_Y0);
    // A year of 0 marks a slot never saved. The result goes back through saved, and select_data
    // uses it to decide whether the slot may be opened.
    int16_t year = static_cast<int16_t>(get_u16(summary + SUMMARY_YEAR));
    saved = year != 0;
    if (!saved) {
        cprintf(SJ("%d.   －－－－－－－－－－－－－\n"), s);
        return;
    }
    FieldText name = field_text(summary + SUMMARY_NAME, SUMMARY_NAME_SIZE);
    cprintf(SJ("%d. %3d年 %2d月 シナリオ%d %8s\n"), s, year, get_u8(summary + SUMMARY_MONTH),
            get_u8(summary + SUMMARY_SCENARIO), name.s);
}

} // namespace

int8_t select_data() {
    bool saved[SLOT_COUNT];
    clrscr();
    std::fseek(save, FILE_HEAD_SIZE, SEEK_SET);
    for (int s = 0; s < SLOT_COUNT; ++s) {
        uint8_t summary[SUMMARY_SIZE] = {};
        // A summary that cannot be read whole shows as an unsaved slot.
        if (std::fread(summary, sizeof summary, 1, save) != 1)
            std::memset(summary, 0, sizeof summary);
        std::fseek(save, SUMMARY_SKIP, SEEK_CUR);
        draw_slot_row(s, summary, saved[s]);
    }
    gotoxy(QUESTION_X, QUESTION_Y);
    cputs(SJ("変更するセーブデータの番号は？ "));
    for (;;) {
        uint8_t c = key_char(pc98key(PC98KEY_READ));
        if (c == KEY_ESC) return LEAVE;
        // Each digit from 0 to 9 gets past this and indexes saved, so SLOT_COUNT must not be below
        // 10.
        if (c < '0' || c > '9') continue;
        int8_t slot = static_cast<int8_t>(c & SLOT_DIGIT_MASK);
        // read_data is tried only for a saved slot. When this fails, saved[slot] still tells the
        // two causes apart for the message below: true means the read failed.
        if (saved[slot] && read_data(slot)) return slot;
        // An unsaved slot, or one whose tables cannot be read whole, is not opened.
        gotoxy(UNSAVED_X, UNSAVED_Y);
        clreol();
        textattr(ATTR_RED_REVERSE);
        cputs(saved[slot] ? SJ("読み込めませんでした．") : SJ("未セーブデータです．"));
        textattr(ATTR_WHITE);
    }
}

void edit_main() {
    // The menu is drawn anew on each round, since the browse screens draw over it. A key that is
    // no choice just brings the same menu back.
    for (bool done = false; !done;) {
        clrscr();
        gotoxy(MENU_X, MENU_CITY_Y);
        cputs(SJ("1. 都市情報の変更"));
        gotoxy(MENU_X, MENU_BOSS_Y);
        cputs(SJ("2. 君主情報の変更"));
        gotoxy(MENU_X, MENU_UNIT_Y);
        cputs(SJ("3. 武将情報の変更"));
        gotoxy(MENU_X, MENU_ITEM_Y);
        cputs(SJ("4. アイテム所有者の変更"));
        gotoxy(QUESTION_X, QUESTION_Y);
        cputs(SJ("変更するデータの番号は？ "));
        uint8_t c = key_char(pc98key(PC98KEY_READ));
        // The cursor is hidden while a browse screen runs and shown again for the next question.
        _setcursortype(NOCURSOR);
        switch (c) {
        case '1':
            browse_city();
            break;
        case '2':
            browse_boss();
            break;
        case '3':
            browse_unit();
            break;
        case '4':
            browse_item();
            break;
        case KEY_ESC:
            done = true;
            break;
        default:
            break;
        }
        _setcursortype(BLOCKCURSOR);
    }
}

namespace {

void show_prompt() {
    textattr(ATTR_YELLOW);
    cputs(SJ("格納しますか？　（ｙ／ｎ）"));
    textattr(ATTR_WHITE);
}

// Why the store failed, as the prompt line says it.
const char* store_failed_text() {
    switch (store_failure) {
    case StoreFailure::backup:
        return SJ("バックアップを書けず格納できませんでした");
    case StoreFailure::rollback_failed:
        return SJ("格納に失敗し元に戻せませんでした");
    // Both share the general text after the switch. With no default case, compilers that check
    // switches can point out a new StoreFailure.
    case StoreFailure::none:
    case StoreFailure::not_stored:
        break;
    }
    return SJ("格納できませんでした");
}

// Storing failed: say so in red reverse on the prompt line, then ask again.
void show_store_failed() {
    // Message and question share one line, so the old question is cleared first. store_prompt then
    // only has to read the next key.
    gotoxy(PROMPT_X, PROMPT_Y);
    clreol();
    textattr(ATTR_RED_REVERSE);
    cputs(store_failed_text());
    textattr(ATTR_WHITE);
    cputs(" ");
    show_prompt();
}

} // namespace

void store_prompt(int8_t slot) {
    gotoxy(PROMPT_X, PROMPT_Y);
    show_prompt();
    // Only y and n count; other keys, Escape included, are ignored. After a failed store the loop
    // goes on, so the user can try again with y or give up with n.
    for (;;) {
        int c = getch();
        if (c == 'n' || c == 'N') break;
        if (c != 'y' && c != 'Y') continue;
        if (write_save(slot)) break;
        show_store_failed();
    }
    gotoxy(PROMPT_X, PROMPT_Y);
    clreol();
}
