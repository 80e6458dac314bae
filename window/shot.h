// zvshot FOLDER OUT.png KEYS: run the program in a window on the files of FOLDER, press the keys
// (key script notation, as the tests write them), and save the window as OUT.png.
#pragma once

namespace win {

// Run the program as zvshot's command line asks; returns the exit status when the program does
// not end the process itself (a usage error, no font, no window).
int run_shot(void (*program)(), int argc, char** argv);

} // namespace win
