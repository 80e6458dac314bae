// Text for the command line: the game's Shift-JIS as UTF-8 that loses nothing, and whole
// files between UTF-8 and Shift-JIS.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tio {

// A Shift-JIS text field as UTF-8. Every character that Shift-JIS (code page 932) gives a
// Unicode character for comes out as that character; the rest is spelt in ASCII so that no
// byte is lost and none reaches the output raw:
//   {glyph N}       the user-defined character of FONT.ZV's record N (0 to 91)
//   {x 85 40}       the bytes of any other character or byte in hex (a control byte: {x 07})
//   {{              a "{" of the text itself
std::string sjis_to_text(const uint8_t* bytes, size_t size);

// The offset of the first byte that is not well-formed UTF-8 (overlong forms, surrogates and
// values above U+10FFFF are not), or npos when all of them are.
size_t utf8_fault_at(std::string_view bytes);

// Whole texts between UTF-8 and Shift-JIS (code page 932, the form Japanese spreadsheet
// programs write); false with the byte offset of the first character that has no counterpart.
bool utf8_to_shift_jis(std::string_view utf8, std::string* out, size_t* bad_offset);
bool shift_jis_to_utf8(std::string_view sjis, std::string* out, size_t* bad_offset);

// A text of an input file as a message shows it: control characters spelt as export spells
// them ({x 1B}), and no more than `max_chars` characters, a cut text ending in "...".
std::string message_text(std::string_view utf8, size_t max_chars);

} // namespace tio
