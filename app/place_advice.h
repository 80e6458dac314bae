// Start-up's help with the place of the two files: a path to one of them stands for the folder
// that holds it, and the original lines for a file of a folder that cannot be opened are each
// followed by one line in plain words.
#pragma once
#include <string>

struct Place;

// find_place (save/place.h) with PLACE read as the player means it: a path to SAVEDATA.ZV or
// FONT.ZV, in any case of letters, is the folder that holds it (a folder so named excepted).
bool find_named_place(const char* place, const char* path_in_image, Place* out, std::string* error);
// PLACE as find_named_place reads it.
std::string place_of_operand(const std::string& operand);

// The line after "SAVEDATA.ZV fopen失敗" and the one after "FONT.ZV open error", as Shift-JIS
// text ending in a newline: the folder looked in (the file folder), what of the two files is
// missing or cannot be used there and why, and what to do.
std::string save_open_advice();
std::string font_open_advice();

// The place in use as the player knows it, in UTF-8: the image and the folder inside it, or
// the folder's path (the current folder's in full).
std::string place_name();

// Print the text as the original lines are printed (dos_printf), in pieces its buffer holds;
// nothing once advice is turned off.
void print_advice(const std::string& text);
// The page has words of its own for files that are missing: it turns the advice off, which
// speaks of folders and of commands to type.
void show_place_advice(bool shown);
