/*
 * Runs an editing session from start-up to exit. zv_main readies the screen, tables, font and save
 * file in that order, then goes round from slot menu to editing to store prompt until the menu is
 * left. shut_down releases everything and puts back the system byte that zv_main changed.
 */
#include <string>

#include "app/app.h"
#include "app/place_advice.h"
#include "app/save_open.h"
#include "console/conio.h"
#include "console/platform.h"
#include "console/sjtext.h"
#include "save/font.h"
#include "save/place.h"
#include "save/slots.h"

namespace {

// All bits but bit 4 are set, so the AND clears that one and keeps the rest: 0x1F becomes 0x0F.
constexpr uint8_t SYSBYTE_CLEAR_BIT4 = 0xEF;
constexpr int SLOT_FIRST = 0;
constexpr int SLOT_LAST = SLOT_COUNT - 1;

// The whole screen, and the part below the title line that every later screen works in.
constexpr int SCREEN_LEFT = 1, SCREEN_TOP = 1, SCREEN_RIGHT = 80, SCREEN_BOTTOM = 25;
constexpr int WORK_TOP = 2;
constexpr int TITLE_X = 1, TITLE_Y = 1;

// The start-up line for a save that cannot be edited.
void report_open_fault(const SaveOpening& r) {
    switch (r.fault) {
    case SaveOpenFault::none:
        break;
    case SaveOpenFault::cannot_open:
        dos_printf(SJ("\n%s fopen失敗\n"), save_file);
        print_advice(save_open_advice());
        break;
    case SaveOpenFault::in_use:
        dos_printf("\n%s is in use by another editor; nothing was written to it\n", save_file);
        break;
    case SaveOpenFault::medium:
        // Passed as an argument, not as the format, so a percent sign in the text is printed as it
        // is.
        dos_printf("%s", r.error.c_str());
        break;
    case SaveOpenFault::too_short:
        dos_printf("\n%s is %llu bytes long, but a save file needs %ld bytes; nothing was "
                   "written to it\n",
                   save_file, static_cast<unsigned long long>(r.size), SAVE_FILE_SIZE);
        break;
    }
}

// A font inside a disk image is read from there; a folder's is opened by the font loader.
void font_from_place() {
    std::string error;
    if (read_place_font(&error)) return;
    dos_printf("%s", error.c_str());
    dos_exit(EXIT_STARTUP_FAILURE);
}

[[noreturn]] void shut_down(uint8_t held_0500, int status) {
    free_tables();
    close_save();
    clear_font();
    pc98fkeyon();
    *sysbyte_0500() = held_0500;
    dos_exit(status);
}

} // namespace

void zv_main() {
    // Read before the bit is cleared, so that shut_down can restore the whole byte.
    uint8_t held_0500 = *sysbyte_0500();
    *sysbyte_0500() = held_0500 & SYSBYTE_CLEAR_BIT4;
    textmode(0);
    pc98fkeyoff();
    clrscr();
    if (!alloc_tables()) {
        dos_printf("%s", SJ("メモリ不足です。\n"));
        dos_exit(EXIT_STARTUP_FAILURE);
    }
    font_from_place();
    SaveStatus font = set_font();
    if (!font) {
        dos_printf("%s", font.line.c_str());
        if (!place_in_use().in_image) print_advice(font_open_advice());
        dos_exit(EXIT_STARTUP_FAILURE);
    }
    SaveOpening opening = open_save_file();
    if (opening.fault != SaveOpenFault::none) {
        report_open_fault(opening);
        shut_down(held_0500, EXIT_STARTUP_FAILURE);
    }
    if (!opening.notice.empty()) dos_printf("%s", opening.notice.c_str());
    clrscr();
    gotoxy(TITLE_X, TITLE_Y);
    cputs(SJ("ZORVAN　セーブデータエディター  Ver1.01          by NOLV"));
    window(SCREEN_LEFT, WORK_TOP, SCREEN_RIGHT, SCREEN_BOTTOM);
    for (;;) {
        int8_t slot = select_data();
        // Escape in the menu gives -1, which ends the loop. The window is widened first so that
        // clrscr wipes the title too.
        if (slot < SLOT_FIRST || slot > SLOT_LAST) {
            window(SCREEN_LEFT, SCREEN_TOP, SCREEN_RIGHT, SCREEN_BOTTOM);
            clrscr();
            break;
        }
        // select_data returns a slot only after read_data has loaded it, so the tables hold this
        // slot, and store_prompt must be given the same number.
        edit_main();
        store_prompt(slot);
    }
    shut_down(held_0500, EXIT_NORMAL);
}

void zv_abandon() {
    free_tables();
    close_save();
    close_font();
}
