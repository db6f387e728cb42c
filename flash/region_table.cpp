/*
 * Finds a region's row by its exact, case-sensitive name; a null name gives -1 too.
 */
#include "flash/region_table.h"

#include <cstring>

namespace floq {

int FindRegion(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < kRegionCount; ++i)
        if (std::strcmp(kRegionTable[i].name, name) == 0) return i;
    return -1;
}

}  // namespace floq
