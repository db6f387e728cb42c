// The host item registry: keeps what Register hands over, in order.
#include <vector>

#include "host/nemlo/nemlo_host.h"

namespace {
std::vector<NemloEntry>& Entries() {
    static std::vector<NemloEntry> entries;
    return entries;
}
}  // namespace

extern "C" {

void KSTDCALL Register(ItemInfoProc info, ItemGetProc get, ItemSetProc set) {
    Entries().push_back(NemloEntry{info, get, set});
}

uint32_t NemloEntryCount(void) { return static_cast<uint32_t>(Entries().size()); }

int NemloEntryAt(uint32_t index, NemloEntry* out) {
    if (index >= Entries().size() || out == nullptr) return -1;
    *out = Entries()[index];
    return 0;
}

void NemloClear(void) { Entries().clear(); }

}  // extern "C"
