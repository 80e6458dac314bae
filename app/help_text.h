// The words of the editor's help, in one place: `zvedit --help` prints them, each front end's
// help takes the parts it shares, and the manual page is made from the same text.
#pragma once
#include <string>

namespace help {

// Follows "Usage: PROGRAM" on the usage line.
constexpr const char* USAGE_OPERANDS = " [--no-backup] [PLACE [PATH-IN-IMAGE]]\n";
// The trailing space matters because editor_help appends the program name directly. It wraps this
// pointer in a std::string before the first +, since two char pointers cannot be added. The
// commands' texts spell out their own "Usage: ", so a change here does not reach them.
constexpr const char* USAGE_WORD = "Usage: ";

// Joined straight to USAGE_OPERANDS, whose newline puts this sentence on the line right under the
// usage line, with no blank line between.
constexpr const char* ABOUT =
    "Edit the ZORVAN save SAVEDATA.ZV, shown with the glyphs of FONT.ZV beside it.\n";

// First of the parts that editor_help puts a "\n" before. Since the text ahead already ends in a
// newline, that one makes the blank line between sections, so a part must end in exactly one
// newline and begin with none. The doubled backslash prints as one, which counts when lining up
// the width.
constexpr const char* PLACES =
    "PLACE is where the two files are; without it, the current folder.\n"
    "  A folder: the files in it.\n"
    "  A PC-98 emulator's disk image: the folder inside that holds both files.\n"
    "  Floppy images: raw dumps (HDM, XDF, DUP, TFD, IMG...), FDI, D88/D98/88D,\n"
    "  NFD (revision 0), DIM; hard-disk images: HDI, NHD, THD and raw disks, with\n"
    "  the PC-98 partition table; and bare FAT12/FAT16 volume images. The\n"
    "  container is told by its content.\n"
    "PATH-IN-IMAGE picks the folder when more than one holds the files, as\n"
    "  /GAMES/ZORVAN (any case, / or \\); without it such an image lists them and\n"
    "  nothing is opened.\n";

// Both programs print this list. --no-backup also stands in USAGE_OPERANDS, so renaming it means
// changing both texts.
constexpr const char* OPTIONS =
    "  --no-backup  keep no copy of the save before the first store of a session\n"
    "  -h, --help   show this text (so does `zvedit help`)\n"
    "  --version    print the version\n";

// Printed for zvedit and for a program name that PROGRAM_HELPS does not list, since editor_help
// falls back to the first entry.
constexpr const char* SCREEN =
    "The editor shows the PC-98's 80 x 25 text screen: the terminal must be at least\n"
    "80 columns wide and 25 lines high.\n";

// Shared by both programs, so a key that works in just one of them belongs elsewhere, as F12 does
// in WINDOW_KEYS.
constexpr const char* KEYS =
    "Keys: Up and Down move the cursor; Left and Right change the number under it\n"
    "(in bigger steps with Shift, Ctrl or Alt held); Enter opens the record under\n"
    "the cursor; Space switches the entry under the cursor (formations, abilities,\n"
    "weapons); Page Down and Page Up (the PC-98's Roll Up and Roll Down) turn a\n"
    "list's pages; Esc leaves the screen or menu. The menus and the store prompt\n"
    "take the character typed: \"y\" at the store prompt stores the slot, \"n\" leaves\n"
    "it unstored.\n";

// The warning concerns order: the store changes the image file, and an emulator closed afterwards
// would replace those bytes with its older copy.
constexpr const char* IMAGE_STORES =
    "A store into an image writes only the bytes of the slot's tables, in place.\n"
    "Close the emulator, or eject the disk, before storing: an emulator that holds\n"
    "its own copy of the disk writes it back over the store when it closes.\n";

// With 128 + N, an end by SIGINT (2) gives 130 and by SIGTERM (15) gives 143. The commands use a
// different set, COMMAND_EXIT_STATUSES, where 1 is an answer from diff or check and not a failed
// start.
constexpr const char* EXIT_STATUSES =
    "Exit status: 0 after leaving the slot menu with Esc (and after --help or\n"
    "--version); 1 when the editor could not start (a file missing, unreadable or\n"
    "too short, the save in use by another editor, an unknown option, a place that\n"
    "cannot be had); 2 when keyboard input ended before the editor was left; 4 when\n"
    "the window was closed; 128 + N when signal N ended it. Nothing is stored but\n"
    "what \"y\" was answered for.\n";

// Closes the terminal's help, as the last part in its list. WINDOW_ELSEWHERE is its counterpart,
// so a change to the web build's path has to be made in both.
constexpr const char* ELSEWHERE =
    "The same editor runs in a window, `zvedit-window` beside `zvedit` (F12 saves a\n"
    "picture of the window; closing the window leaves without storing), and in the\n"
    "browser as the page `index.html` of a web build (`build-web/web/`), which edits\n"
    "the files dropped on it. The README tells all three.\n";

// The window's own words, in place of SCREEN, beside KEYS and in place of the closing ones.
constexpr const char* WINDOW =
    "The window shows the PC-98's 640 x 400 dots at the largest whole scale that fits the\n"
    "display; its title names the editor and the place it has open. It needs GNU Unifont's\n"
    "Japanese build (Debian's unifont package).\n";

// Follows KEYS and adds to it. The ending described here by closing the window is the one
// WINDOW_EXIT_STATUSES lists as 4.
constexpr const char* WINDOW_KEYS =
    "In the window, F12 saves it as zvedit-1.png (then zvedit-2.png ...) in the folder of the\n"
    "files, the title saying which; closing the window ends the editor at once without\n"
    "storing the open slot.\n";

// Keeps the meanings of 0, 1, 4 and 128 + N from EXIT_STATUSES, so the two texts must change
// together. It leaves out 2, the end of keyboard input, and adds two causes to 1: no Unifont and
// no display.
constexpr const char* WINDOW_EXIT_STATUSES =
    "Exit status: 0 after leaving the slot menu with Esc (and after --help or --version);\n"
    "1 when the editor could not start (a file missing, unreadable or too short, the save in\n"
    "use by another editor, an unknown option, a place that cannot be had, no Unifont or no\n"
    "display); 4 when the window was closed; 128 + N when signal N ended it. Nothing is\n"
    "stored but what \"y\" was answered for.\n";

// Names the six commands whose help texts follow, so a command added or renamed there must be
// changed here too.
constexpr const char* WINDOW_ELSEWHERE =
    "The same editor runs on a terminal as `zvedit` (with its commands: export, import,\n"
    "diff, check, set and restore), and in the browser as the page `index.html` of a web\n"
    "build (`build-web/web/`). The README tells all three.\n";

// The commands' help, each followed by COMMAND_PLACES and COMMAND_EXIT_STATUSES.
constexpr const char* EXPORT_HELP =
    "Usage: zvedit export [PLACE [PATH-IN-IMAGE]] --slot N\n"
    "                     [--table cities|rulers|generals|items] [--format csv|json]\n"
    "                     [--encoding utf-8|shift_jis] [-o FILE]\n"
    "Writes the records of slot N (0 to 9) of the save. PLACE is where SAVEDATA.ZV\n"
    "is, as for zvedit itself: a folder (the current one when left out) or a disk\n"
    "image, with the folder inside it when more than one holds the files. CSV holds\n"
    "one table and needs --table; JSON holds the table named, or all four. The\n"
    "format is taken from FILE's ending (.json) when --format is not given, and is\n"
    "CSV otherwise. CSV is UTF-8 with a byte-order mark, or Shift-JIS with\n"
    "--encoding shift_jis. Every number is the one the edit screen shows (the\n"
    "population as 495100); a CSV text that a spreadsheet would run as a formula (=,\n"
    "+, -, @ first) gets a leading '. Output goes to FILE, or to standard output;\n"
    "never over the save, the font, the image, the backup or the journal.\n";
// Importer::add writes a record's new values into the tables first and checks them afterwards, so
// that linked bounds see the whole record; storing nothing on a problem therefore depends on
// looking at the problems before the store. A value equal to the held one is not checked at all.
// One already out of bounds may move back: with a maximum of 100 and 130 held, 120 passes and 131
// is refused. parse_number takes "80.0" but neither "80." nor "80.5".
constexpr const char* IMPORT_HELP =
    "Usage: zvedit import [PLACE] --slot N [--encoding utf-8|shift_jis]\n"
    "                     [--no-backup] FILE...\n"
    "       zvedit import PLACE [PATH-IN-IMAGE] --slot N [options] -- FILE...\n"
    "Reads records from CSV or JSON files as export writes them (told apart by\n"
    "content) and changes slot N of the save where their values differ. Without\n"
    "\"--\", the first argument is the PLACE when it is a folder; a disk image is\n"
    "given before \"--\". Each changed value must be one the edit screens could give;\n"
    "anything else lists every problem and stores nothing. On success the slot is\n"
    "stored once, as the store prompt's \"y\" stores it: journaled, after a backup of\n"
    "the save unless --no-backup is given. A spreadsheet's CSV is read as it writes\n"
    "it: headers in any case, blank lines and trailing empty columns passed by, an\n"
    "unknown column passed by with a line, 80.0 for 80, a text's leading ' taken\n"
    "away. Japanese text that came back as question marks is refused: save the sheet\n"
    "as \"CSV UTF-8\", or import a Shift-JIS sheet with --encoding shift_jis.\n";
// With a single --slot both saves are read at N; the second --slot sets M for B alone. The quoted
// example wraps in this help but stands for one output line. Nobody is written as a word here,
// whereas an import cell leaves it empty.
constexpr const char* DIFF_HELP =
    "Usage: zvedit diff A [PATH-IN-IMAGE] B [PATH-IN-IMAGE] [--slot N [--slot M]]\n"
    "Prints every value that differs between slot N of the save at A and slot M (or\n"
    "N) of the save at B (each a folder or a disk image, an image with the folder\n"
    "inside it when more than one holds the files), as \"generals 12 (name) war: 80\n"
    "-> 95\", a link to nobody as nobody; without --slot, every slot saved at either,\n"
    "each line after its \"slot N: \". Exit status 0 when they are the same, 1 when\n"
    "they differ.\n";

// Judges a value by itself, with no earlier value to compare, so it is stricter than import: a war
// of 130 left unchanged passes an import but is a finding here. Bits outside the picker's names
// are left out because an import keeps them as they were, and the user could not clear them that
// way.
constexpr const char* CHECK_HELP =
    "Usage: zvedit check [PLACE [PATH-IN-IMAGE]] [--slot N]\n"
    "Lists every value of slot N (every saved slot without --slot) that the edit\n"
    "screens could not have given the field they edit, one a line as diff writes\n"
    "them, as \"slot 3: generals 22 (name) war: 130 is above 100\": a number above its\n"
    "screen's maximum (develop above develop_max, commerce above commerce_max), more\n"
    "than six special abilities, a merchant mark other than 0 or 1, an item owner\n"
    "who is neither nobody nor a present general, a ruler naming no general or a\n"
    "general another ruler names. Links the screens show as nobody or nowhere,\n"
    "fields no screen edits and the bits of a set its picker leaves alone are never\n"
    "findings. Exit status 0 when nothing was found, 1 when something was.\n";
// Numbers differ from import here: with a maximum of 100, war+=10 on a war of 95 gives 100 and is
// counted as clamped, where import would refuse 105. Bounds are read after the earlier
// assignments, so their order matters when one field bounds another, as develop_max does develop.
// In a shell, conditions with < or > need quotes, or they are taken as redirections.
constexpr const char* SET_HELP =
    "Usage: zvedit set [PLACE [PATH-IN-IMAGE]] --slot N TABLE FIELD=VALUE...\n"
    "                  [--where CONDITION...] [--dry-run] [--no-backup]\n"
    "Changes the fields named in every record of TABLE (cities, rulers, generals or\n"
    "items) of slot N that meets every CONDITION, with import's checks, and stores\n"
    "the slot once. A CONDITION is a column, one of = != < <= > >= ~, and a value as\n"
    "export writes it: war<60, location=12, name=NAME, specials~NAME (~: has the\n"
    "name, or holds the text). A VALUE is absolute (war=80), relative (war+=10,\n"
    "war-=5; specials+=NAME and -=NAME add or take away one name) or the screen's\n"
    "bound (loyalty=max, develop=min). A number is clamped into what its edit screen\n"
    "allows, read as the record stands with the values before it given, and the\n"
    "summary says how many were clamped; any other value the screens could not give\n"
    "refuses the whole set and nothing is stored. --dry-run prints the changes as\n"
    "diff lines and stores nothing.\n";
// Restoring trades the two copies: with save A and backup B, the save becomes B and the backup A,
// and a second restore brings A back. With --no-backup the backup stays B, and A is kept nowhere
// by this command. --force lifts the refusal but does not widen what is written, which is still
// the slots' tables.
constexpr const char* RESTORE_HELP =
    "Usage: zvedit restore [PLACE [PATH-IN-IMAGE]] [--from FILE] [--force]\n"
    "                      [--dry-run] [--no-backup]\n"
    "Puts the save's backup (SAVEDATA.ZV.bak beside the save, IMAGE.SAVEDATA.ZV.bak\n"
    "beside a disk image), or the copy FILE, back into the save: the tables of each\n"
    "slot that differs, through the same journaled store as the store prompt's \"y\",\n"
    "in place in a folder or inside the image. The store first keeps the save as it\n"
    "was in the backup (unless --no-backup), so a restore can be put back in its\n"
    "turn. A copy that is not as long as the save, or that differs from it outside\n"
    "the slots' tables (their summaries included: another game's save), is refused\n"
    "unless --force, which restores the tables all the same and leaves the rest as\n"
    "the save has it. --dry-run prints the differences as diff does and stores\n"
    "nothing.\n";

// A short form of PLACES, to which it sends the reader for the image formats. It is shared so that
// the commands' own texts need not each explain a PLACE in full.
constexpr const char* COMMAND_PLACES =
    "A PLACE is a folder or a disk image as zvedit itself takes it (see zvedit\n"
    "--help); in an image where more than one folder holds the files, PATH-IN-IMAGE\n"
    "names the one, as /GAMES/ZORVAN.\n";

// Failures start at 10, which leaves 0 and 1 free for the answers of diff and check: a script can
// take 1 as "differs" or "found" and 10 or more as not done. Codes 14 and 15 part a file that
// cannot be read as its format from one whose values are refused.
constexpr const char* COMMAND_EXIT_STATUSES =
    "Exit status: 0 done (diff: the slots are the same; check: nothing found); 1\n"
    "diff: the slots differ, check: values found; 10 the arguments are wrong; 11 the\n"
    "save is missing, too short or in use; 12 the slot was never saved; 13 an input\n"
    "file is missing, unreadable or too large; 14 an input file is not UTF-8, CSV or\n"
    "JSON as export writes them; 15 values the edit screens could not give, or a\n"
    "copy restore refuses (nothing stored); 16 the store failed; 17 the output\n"
    "cannot be written; 18 stopped by a fault of its own (out of memory).\n";

// The editor's whole help, as PROGRAM's --help prints it: the window's for zvedit-window, the
// terminal's for any other.
std::string editor_help(const char* program);

} // namespace help
