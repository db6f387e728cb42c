/*
 * Turns the loader's attach notice into a run of the registration chains, lets the other notices
 * pass, and supplies exports that accept four arguments and drop them.
 */
#include "plugin/library_entry.h"

#include "plugin/chain_runner.h"

namespace plugin {

namespace {
constexpr uint32_t kProcessAttach = 1;
}

int KSTDCALL TunelinkEntry(void*, uint32_t reason, void*) {
    if (reason == kProcessAttach) RunAllChains();
    return 1;  // never fail the load
}

}  // namespace plugin

extern "C" {
void KSTDCALL TunelinkMain(uint32_t, uint32_t, uint32_t, uint32_t) {}
void KSTDCALL mainA(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { TunelinkMain(a, b, c, d); }
void KSTDCALL mainW(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { TunelinkMain(a, b, c, d); }
}
