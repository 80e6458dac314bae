// What the terminal is sent while it is smaller than the PC-98's screen: the request to grow,
// and the notice that says why nothing else shows and how to leave.
#pragma once
#include <string>

namespace con {

// The xterm window operation that asks for at least the screen's size, keeping a dimension
// that is already larger: CSI 8 ; rows ; columns t.
std::string grow_request(int cols, int rows);

// The notice for a terminal of `cols` x `rows`: the screen cleared and a few lines in plain
// words, each centred in what there is, wrapped at spaces where the terminal is narrower than
// a line and cut at its last line. Only ASCII, cursor moves and the default attributes.
std::string size_notice(int cols, int rows);

} // namespace con
