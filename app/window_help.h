// The words zvedit-window's --help adds to the usage every front end shares: the window's own
// keys and ends, and the keys and statuses zvedit's help tells, said for the window.
#pragma once

constexpr const char* WINDOW_USAGE =
    "The window shows the PC-98's 640 x 400 dots at the largest whole scale that fits the\n"
    "display; its title names the place it has open. It needs GNU Unifont's Japanese build\n"
    "(Debian's unifont package).\n"
    "\n"
    "Keys, as on the terminal:\n"
    "  Esc                 leave the screen or menu (at the slot menu: end the editor)\n"
    "  Enter               open the record under the cursor\n"
    "  Up, Down            move the cursor\n"
    "  Left, Right         change the number under the cursor; with Shift, Ctrl or Alt held,\n"
    "                      by bigger steps\n"
    "  Page Down, Page Up  the next or previous page of a list\n"
    "  Space               switch the entry under the cursor\n"
    "  y, n                store the slot, or not, at the store prompt\n"
    "  F12                 save the window as zvedit-1.png (then zvedit-2.png ...) in the\n"
    "                      folder of the files; the title says which\n"
    "Closing the window ends the editor at once without storing the open slot.\n"
    "\n"
    "Exit status: 0 after leaving the slot menu with Esc; 1 when the editor could not start;\n"
    "4 when the window was closed; 128 + N when signal N ended it.\n";
