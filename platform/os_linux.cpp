// Linux build: the OS services come from the simulated board (libKESMO.so),
// which exports them under their Windows names.
#include "platform/os.h"

#include "platform/callconv.h"

extern "C" {
void KSTDCALL Sleep(uint32_t milliseconds);
uint32_t KSTDCALL GetTickCount();
void KSTDCALL OutputDebugStringA(const char* text);
void* KSTDCALL LoadLibraryA(const char* name);
void* KSTDCALL GetProcAddress(void* module, const char* name);
void SimCpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]);
uint32_t KSTDCALL InterlockedCompareExchange(volatile uint32_t* target, uint32_t exchange, uint32_t comparand);
}

namespace os {

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }
uint32_t GetTickCount() { return ::GetTickCount(); }
void OutputDebugString(const char* text) { ::OutputDebugStringA(text); }
void* LoadLibrary(const char* name) { return ::LoadLibraryA(name); }
void* GetProcAddress(void* module, const char* name) { return ::GetProcAddress(module, name); }
void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) { SimCpuid(leaf, subleaf, out); }
// The board sees the exchanges on its lock word, as the firmware shares that word.
uint32_t InterlockedCompareExchange(volatile uint32_t* target, uint32_t exchange, uint32_t comparand) {
    return ::InterlockedCompareExchange(target, exchange, comparand);
}

}  // namespace os
