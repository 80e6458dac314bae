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
constexpr int PC98KEY_READ = 0;
constexpr int PC98KEY_SHIFT_STATE = 2;

// The attribute plane: one 16-bit word a cell, TVRAM_STRIDE words a line, 0-based.
constexpr int TVRAM_STRIDE = 80;
constexpr uint16_t TVRAM_REVERSE = 0x0004;
extern uint16_t* tvram;
// Address of the attribute plane (what A200:0000 stands for).
uint16_t* tvram_base();

// The byte of system work memory at 0000:0500.
uint8_t* sysbyte_0500();

void textmode(int mode);
void window(int left, int top, int right, int bottom);
void gotoxy(int x, int y);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int cputs(const char* text);
void textattr(int attr);
void clrscr();
void clreol();
void movetext(int left, int top, int right, int bottom, int destleft, int desttop);
void _setcursortype(int type);
void pc98fkeyoff();
void pc98fkeyon();
uint16_t pc98key(int function);
int getch();

// The block pc98putuserfont takes: two bytes it does not read, then the 16 x 16 pattern.
constexpr int USERFONT_BLOCK_SIZE = 34;
constexpr int USERFONT_PATTERN_OFFSET = 2;
void pc98putuserfont(uint16_t sjis_code, const uint8_t* block);
