// Windows build: the OS services are kernel32's; CPUID is the instruction.
#include "platform/os.h"

#define WIN32_LEAN_AND_MEAN
#include <cpuid.h>
#include <windows.h>
// windows.h maps these names to their A/W forms; ours are plain functions.
#undef OutputDebugString
#undef LoadLibrary
#undef InterlockedCompareExchange

namespace os {

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }
uint32_t GetTickCount() { return ::GetTickCount(); }
void OutputDebugString(const char* text) { ::OutputDebugStringA(text); }
void* LoadLibrary(const char* name) { return reinterpret_cast<void*>(::LoadLibraryA(name)); }
void* GetProcAddress(void* module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}
void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) {
    __cpuid_count(leaf, subleaf, out[0], out[1], out[2], out[3]);
}
// windows.h makes InterlockedCompareExchange a macro over the compiler's intrinsic; the builtin is
// the same locked cmpxchg and keeps kernel32 out of the imports.
uint32_t InterlockedCompareExchange(volatile uint32_t* target, uint32_t exchange, uint32_t comparand) {
    return __sync_val_compare_and_swap(target, comparand, exchange);
}

}  // namespace os
