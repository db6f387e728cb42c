// The Windows services the libraries use, answered by the simulated board
// under their Windows names (Linux builds; under Windows, os_imports_windows.cpp binds the libraries' imports of them).
#include <cstdint>
#include <cstring>

#include "platform/callconv.h"
#include "sim/core/board.h"
#include "sim/driver/simulated_kernel.h"
#include "sim/firmware/global_lock_firmware.h"

using sim::Board;

namespace {
// The one module LoadLibraryA knows: the kernel, whose optional export is the firmware-table service.
int g_kernelModule;
}  // namespace

extern "C" {

KEXPORT void KSTDCALL Sleep(uint32_t milliseconds) { Board::Instance().Sleep(milliseconds); }

KEXPORT uint32_t KSTDCALL GetTickCount() { return Board::Instance().TickCount(); }

KEXPORT void KSTDCALL OutputDebugStringA(const char* text) { Board::Instance().Trace(text); }

KEXPORT void* KSTDCALL LoadLibraryA(const char* name) {
    if (name == nullptr) return nullptr;
    return strcasecmp(name, "kernel32.dll") == 0 || strcasecmp(name, "kernel32") == 0 ? &g_kernelModule : nullptr;
}

KEXPORT void* KSTDCALL GetProcAddress(void* module, const char* name) {
    if (module != &g_kernelModule || name == nullptr) return nullptr;
    void* proc = nullptr;
    return sim::SimulatedKernelProc(name, &proc) ? proc : nullptr;
}

KEXPORT uint32_t KSTDCALL InterlockedCompareExchange(volatile uint32_t* target, uint32_t exchange,
                                                     uint32_t comparand) {
    return sim::OsLockedCompareExchange(target, exchange, comparand);
}

KEXPORT void SimCpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) {
    Board::Instance().Cpuid(leaf, subleaf, out);
}

}  // extern "C"
