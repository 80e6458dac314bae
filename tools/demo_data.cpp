#include "tools/demo_data.h"

namespace demo {

std::vector<uint8_t> make_save(uint32_t) { return std::vector<uint8_t>(359972, 0); }
std::vector<uint8_t> make_font(uint32_t) { return std::vector<uint8_t>(92 * 32, 0); }
bool write_files(const std::string&, uint32_t) { return false; }

} // namespace demo
