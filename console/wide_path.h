// File names between the program's UTF-8 and Windows' UTF-16.
#pragma once
#include <string>

namespace con {

std::wstring wide_path(const std::string& utf8);
std::string narrow_path(const std::wstring& utf16);

} // namespace con
