#include "editors/browse.h"

// The lists come with the list browser; until then each returns to the menu at once.
void browse_city() {}
void browse_boss() {}
void browse_unit() {}
void browse_item() {}
