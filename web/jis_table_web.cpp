// The browser's C library has no CP932: the program converts with the table written at build
// time from the native one.
#include "console/jis_table.h"

namespace con {

const JisTable& jis_table() {
    return built_jis_table();
}

} // namespace con
