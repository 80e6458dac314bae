// The console calls the editor uses, after the PC-98 conio and BIOS services.
// Positions are 1-based; see each call.
#pragma once
#include <cstdint>

// Attribute values of textattr: colour number in bits 0-2, flags in bits 8-11.
constexpr int ATTR_BLUE = 0x001;
constexpr int ATTR_CYAN = 0x003;
constexpr int ATTR_RED = 0x004;
constexpr int ATTR_YELLOW = 0x00E;
constexpr int ATTR_WHITE = 0x00F;
constexpr int ATTR_BLINK = 0x100;
constexpr int ATTR_REVERSE = 0x200;
constexpr int ATTR_UNDERLINE = 0x400;
constexpr int ATTR_VLINE = 0x800;
constexpr int ATTR_COLOUR_MASK = 0x007;
constexpr int ATTR_NORMAL = ATTR_WHITE;

// Cursor shapes of _setcursortype.
constexpr int NOCURSOR = 0;
constexpr int BLOCKCURSOR = 1;

// Functions of pc98key.
constexpr int PC98KEY_READ = 0;        // wait for a key and return it
constexpr int PC98KEY_SHIFT_STATE = 2; // the modifiers of the last key read

// The attribute plane: one 16-bit word a cell, TVRAM_STRIDE words a line, 0-based.
constexpr int TVRAM_STRIDE = 80;
constexpr uint16_t TVRAM_REVERSE = 0x0004;
// The attribute plane (what A200:0000 stands for), from the start of the program.
extern uint16_t* const tvram;

// The byte of system work memory at 0000:0500.
uint8_t* sysbyte_0500();

// The text window is the part of the screen that text, clearing and gotoxy work in; the cursor
// is always inside it.

// Back to power-on: the whole screen as the window, white text, the window cleared. The mode
// number is not looked at.
void textmode(int mode);
// Make the window the rectangle of screen columns left-right and lines top-bottom (1-based)
// and put the cursor at its top left. A rectangle not wholly on the screen, or turned inside
// out, is ignored and the window stays as it was.
void window(int left, int top, int right, int bottom);
// Put the cursor at column x, line y of the window (1-based); a place outside the window is
// ignored and the cursor stays.
void gotoxy(int x, int y);
// Write text at the cursor in the attribute of textattr. A Shift-JIS pair is a two-cell
// character (one cell in the PC-98's half-width rows); a byte that has no glyph shows as a
// placeholder. Text that reaches the window's right edge goes on at the left of the next line
// (a two-cell character never starts in the last column), and below the bottom line the window
// scrolls up one line. "\n" moves down a line in the same column, "\r" to the left edge.
// cprintf writes at most 511 bytes of its formatted text; both return the bytes written.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int cputs(const char* text);
// The attribute of the text written from now on (ATTR_ values).
void textattr(int attr);
// Fill the window with white spaces and put the cursor at its top left.
void clrscr();
// Fill from the cursor to the window's right edge with white spaces; the cursor stays.
void clreol();
// Copy the screen rectangle left-right, top-bottom (1-based screen columns and lines, not the
// window's) so that its top left is at destleft, desttop; the two may overlap. When either
// rectangle is not wholly on the screen nothing is copied. The cursor stays.
void movetext(int left, int top, int right, int bottom, int destleft, int desttop);
// NOCURSOR hides the cursor, any other type shows it as a block.
void _setcursortype(int type);
// Hide or show the function key line below the screen.
void pc98fkeyoff();
void pc98fkeyon();
// PC98KEY_READ, and any function but PC98KEY_SHIFT_STATE: present the screen to the front end,
// wait for a key and return its value (scan code x 256 + character code, see keys.h).
// PC98KEY_SHIFT_STATE: the MOD_ bits of the modifiers held with the last key read (0 before the
// first), not of the keys held now; no key is read. When the keyboard input has ended for good,
// a key read gives the terminal back, says so on standard output and ends the program with
// EXIT_INPUT_ENDED.
uint16_t pc98key(int function);
// pc98key (PC98KEY_READ), but only the character code (0 for a key without one).
int getch();

// The block pc98putuserfont takes: two bytes it does not read, then the 16 x 16 pattern.
constexpr int USERFONT_BLOCK_SIZE = 34;
constexpr int USERFONT_PATTERN_OFFSET = 2;
// Register the pattern of the block as the glyph of a user-defined character (a code of JIS rows
// 0x76 and 0x77, such as Shift-JIS 0xEB9F to 0xEBFC and 0xEC40 to 0xEC9E); other codes are
// ignored.
void pc98putuserfont(uint16_t sjis_code, const uint8_t* block);
