// The plug-in's load part by part, with the item libraries linked in and
// driven as process attach drives them, on a fresh board: first the firmware
// discovery the frame owns (the ACPI tables, the variable service's buffer
// and SMI port, the FADT's PM1 block), measured on its own so that no chain
// pays for it; then each chain of the library's order that creates items.
// The firmware's findings are kept for the life of the library, so the
// chains after find them cached, as in a real load.
#pragma once
#include <vector>

#include "tests/costs/probe/cost_probe.h"

namespace item_costs {

struct LoadPart {
    int group;           // kFrameGroup or the chain's group number
    CostSample sample;   // sample.status: the items the part registered
};

// Once per process (the items stay in the process's arena and slots); empty when the
// board is unknown or the load already ran.
std::vector<LoadPart> MeasureLoadParts(const char* board = kDefaultBoard);

}  // namespace item_costs
