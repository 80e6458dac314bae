// The four scrolling record lists.
#pragma once
#include <cstdint>

void browse_city();
void browse_boss();
void browse_unit();
void browse_item();
