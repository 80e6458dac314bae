// The reverse table made from the table the program converts with, once, at its first use: the
// page's build (a smaller program to load) and zvjisgen, which writes it for the other builds.
#include "console/jis_table.h"

namespace con {

std::span<const JisReverse> built_reverse_table() {
    static const std::vector<JisReverse> table = reverse_of(jis_table());
    return table;
}

} // namespace con
