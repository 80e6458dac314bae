// The program converts with the table written at build time (console/jisgen): no iconv, and
// nothing to make at start-up.
#include "console/jis_table.h"

namespace con {

const JisTable& jis_table() {
    return built_jis_table();
}

} // namespace con
