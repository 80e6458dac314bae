// The words of the editor's help, in one place: `zvedit --help` prints them, each front end's
// help takes the parts it shares, and the manual page is made from the same text.
#pragma once
#include <string>

namespace help {

// Follows "Usage: PROGRAM" on the usage line.
constexpr const char* USAGE_OPERANDS = " [--no-backup] [PLACE [PATH-IN-IMAGE]]\n";
constexpr const char* USAGE_WORD = "Usage: ";

constexpr const char* ABOUT =
    "Edit the ZORVAN save SAVEDATA.ZV, shown with the glyphs of FONT.ZV beside it.\n";

constexpr const char* PLACES =
    "PLACE is where the two files are; without it, the current folder.\n"
    "  A folder: the files in it.\n"
    "  A PC-98 emulator's disk image: the folder inside that holds both files. Floppy\n"
    "  images: raw dumps (HDM, XDF, DUP, TFD, IMG...), FDI, D88/D98/88D, NFD (revision 0),\n"
    "  DIM; hard-disk images: HDI, NHD, THD and raw disks, with the PC-98 partition table;\n"
    "  and bare FAT12/FAT16 volume images. The container is told by its content.\n"
    "PATH-IN-IMAGE picks the folder when more than one holds the files, as /GAMES/ZORVAN\n"
    "  (any case, / or \\); without it such an image lists them and nothing is opened.\n";

constexpr const char* OPTIONS =
    "  --no-backup  keep no copy of the save before the first store of a session\n"
    "  -h, --help   show this text (so does `zvedit help`)\n"
    "  --version    print the version\n";

constexpr const char* SCREEN =
    "The editor shows the PC-98's 80 x 25 text screen: the terminal must be at least 80\n"
    "columns wide and 25 lines high.\n";

constexpr const char* KEYS =
    "Keys: Up and Down move the cursor; Left and Right change the number under it (in\n"
    "bigger steps with Shift, Ctrl or Alt held); Enter opens the record under the cursor;\n"
    "Space switches the entry under the cursor (formations, abilities, weapons); Page Down\n"
    "and Page Up (the PC-98's Roll Up and Roll Down) turn a list's pages; Esc leaves the\n"
    "screen or menu. The menus and the store prompt take the character typed: \"y\" at the\n"
    "store prompt stores the slot, \"n\" leaves it unstored.\n";

constexpr const char* IMAGE_STORES =
    "A store into an image writes only the bytes of the slot's tables, in place. Close the\n"
    "emulator, or eject the disk, before storing: an emulator that holds its own copy of\n"
    "the disk writes it back over the store when it closes.\n";

constexpr const char* EXIT_STATUSES =
    "Exit status: 0 after leaving the slot menu with Esc (and after --help or --version);\n"
    "1 when the editor could not start (a file missing, unreadable or too short, the save in\n"
    "use by another editor, an unknown option, a place that cannot be had); 2 when keyboard\n"
    "input ended before the editor was left; 4 when the window was closed; 128 + N when\n"
    "signal N ended it. Nothing is stored but what \"y\" was answered for.\n";

constexpr const char* ELSEWHERE =
    "The same editor runs in a window, `zvedit-window` beside `zvedit` (F12 saves a picture\n"
    "of the window; closing the window leaves without storing), and in the browser as the\n"
    "page `index.html` of a web build (`build-web/web/`), which edits the files dropped on\n"
    "it. The README tells all three.\n";

// The commands' help, each followed by COMMAND_PLACES and COMMAND_EXIT_STATUSES.
constexpr const char* EXPORT_HELP =
    "Usage: zvedit export [PLACE [PATH-IN-IMAGE]] --slot N\n"
    "                     [--table cities|rulers|generals|items] [--format csv|json]\n"
    "                     [--encoding utf-8|shift_jis] [-o FILE]\n"
    "Writes the records of slot N (0 to 9) of the save. PLACE is where SAVEDATA.ZV is, as for\n"
    "zvedit itself: a folder (the current one when left out) or a disk image, with the folder\n"
    "inside it when more than one holds the files. CSV holds one table and needs --table; JSON\n"
    "holds the table named, or all four. The format is taken from FILE's ending (.json) when\n"
    "--format is not given, and is CSV otherwise. CSV is UTF-8 with a byte-order mark, or\n"
    "Shift-JIS with --encoding shift_jis. Output goes to FILE, or to standard output.\n";
constexpr const char* IMPORT_HELP =
    "Usage: zvedit import [PLACE] --slot N [--encoding utf-8|shift_jis] [--no-backup] FILE...\n"
    "       zvedit import PLACE [PATH-IN-IMAGE] --slot N [options] -- FILE...\n"
    "Reads records from CSV or JSON files as export writes them (told apart by content) and\n"
    "changes slot N of the save where their values differ. Without \"--\", the first argument\n"
    "is the PLACE when it is a folder; a disk image is given before \"--\". Each changed\n"
    "value must be one the edit screens could give; anything else lists every problem and\n"
    "stores nothing. On success the slot is stored once, as the store prompt's \"y\" stores\n"
    "it: journaled, after a backup of the save unless --no-backup is given.\n";
constexpr const char* DIFF_HELP =
    "Usage: zvedit diff A B [--slot N [--slot M]]\n"
    "Prints every value that differs between slot N of the save at A and slot M (or N) of\n"
    "the save at B (each a folder or a disk image), as \"generals 12 (name) war: 80 -> 95\";\n"
    "without --slot, every slot saved at either, each line after its \"slot N: \". Exit\n"
    "status 0 when they are the same, 1 when they differ.\n";

constexpr const char* CHECK_HELP =
    "Usage: zvedit check [PLACE [PATH-IN-IMAGE]] [--slot N]\n"
    "Lists every value of slot N (every saved slot without --slot) that the edit screens\n"
    "could not have given the field they edit, one a line as diff writes them, as\n"
    "\"slot 3: generals 22 (name) war: 130 is above 100\": a number above its screen's\n"
    "maximum (develop above develop_max, commerce above commerce_max), more than six\n"
    "special abilities, a merchant mark other than 0 or 1, an item owner who is neither\n"
    "nobody nor a present general, a ruler naming no general or a general another ruler\n"
    "names. Links the screens show as nobody or nowhere, fields no screen edits and the\n"
    "bits of a set its picker leaves alone are never findings. Exit status 0 when nothing\n"
    "was found, 1 when something was.\n";
constexpr const char* SET_HELP =
    "Usage: zvedit set [PLACE [PATH-IN-IMAGE]] --slot N TABLE FIELD=VALUE...\n"
    "                  [--where CONDITION...] [--dry-run] [--no-backup]\n"
    "Changes the fields named in every record of TABLE (cities, rulers, generals or items)\n"
    "of slot N that meets every CONDITION, with import's checks, and stores the slot once.\n"
    "A CONDITION is a column, one of = != < <= > >= ~, and a value as export writes it:\n"
    "war<60, location=12, name=NAME, specials~NAME (~: has the name, or holds the text).\n"
    "A VALUE is absolute (war=80), relative (war+=10, war-=5; specials+=NAME and -=NAME add\n"
    "or take away one name) or the screen's bound (loyalty=max, develop=min). A number is\n"
    "clamped into what its edit screen allows, read as the record stands with the values\n"
    "before it given, and the summary says how many were clamped; any other value the\n"
    "screens could not give refuses the whole set and nothing is stored. --dry-run prints\n"
    "the changes as diff lines and stores nothing.\n";
constexpr const char* RESTORE_HELP =
    "Usage: zvedit restore [PLACE [PATH-IN-IMAGE]] [--from FILE] [--force] [--dry-run]\n"
    "                      [--no-backup]\n"
    "Puts the save's backup (SAVEDATA.ZV.bak beside the save, IMAGE.SAVEDATA.ZV.bak beside\n"
    "a disk image), or the copy FILE, back into the save: the tables of each slot that\n"
    "differs, through the same journaled store as the store prompt's \"y\", in place in a\n"
    "folder or inside the image. The store first keeps the save as it was in the backup\n"
    "(unless --no-backup), so a restore can be put back in its turn. A copy that is not as\n"
    "long as the save, or that differs from it outside the slots' tables (their summaries\n"
    "included: another game's save), is refused unless --force, which restores the tables\n"
    "all the same and leaves the rest as the save has it. --dry-run prints the differences\n"
    "as diff does and stores nothing.\n";

constexpr const char* COMMAND_PLACES =
    "A PLACE is a folder or a disk image as zvedit itself takes it (see zvedit --help); in\n"
    "an image where more than one folder holds the files, PATH-IN-IMAGE names the one, as\n"
    "/GAMES/ZORVAN.\n";

constexpr const char* COMMAND_EXIT_STATUSES =
    "Exit status: 0 done (diff: the slots are the same; check: nothing found); 1 diff: the\n"
    "slots differ, check: values found; 10 the arguments are wrong; 11 the save is missing,\n"
    "too short or in use; 12 the slot was never saved; 13 an input file is missing,\n"
    "unreadable or too large; 14 an input file is not UTF-8, CSV or JSON as export writes\n"
    "them; 15 values the edit screens could not give, or a copy restore refuses (nothing\n"
    "stored); 16 the store failed; 17 the output cannot be written; 18 stopped by\n"
    "a fault of its own (out of memory).\n";

// The editor's whole help, as PROGRAM's --help prints it.
std::string editor_help(const char* program);

} // namespace help
