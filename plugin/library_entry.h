// The plug-in's load-time entry and its three no-op exports.
#pragma once
#include <cstdint>

#include "platform/callconv.h"

namespace plugin {

// Runs the twelve chains on process attach (reason 1); returns 1 for every reason.
int KSTDCALL TunelinkEntry(void* instance, uint32_t reason, void* reserved);

}  // namespace plugin

// Exported as main, mainA and mainW (Linux: a link-time alias; Windows: the
// .def file): four arguments, no effect.
extern "C" {
KDEFEXPORT void KSTDCALL TunelinkMain(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
KDEFEXPORT void KSTDCALL mainA(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
KDEFEXPORT void KSTDCALL mainW(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
}
