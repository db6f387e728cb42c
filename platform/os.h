// The few operating-system services the libraries use. Windows answers them
// from kernel32; the Linux build takes them from the simulated board.
#pragma once
#include <cstdint>

namespace os {

void Sleep(uint32_t milliseconds);
uint32_t GetTickCount();
void OutputDebugString(const char* text);

// LoadLibraryA / GetProcAddress: used to find optional services at run time
// (the firmware-table service is absent on older systems).
void* LoadLibrary(const char* name);
void* GetProcAddress(void* module, const char* name);

// CPUID leaf/subleaf into eax, ebx, ecx, edx.
void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]);

// Locked compare-exchange on a 32-bit word shared with the firmware;
// returns the value the word held before.
uint32_t InterlockedCompareExchange(volatile uint32_t* target, uint32_t exchange, uint32_t comparand);

}  // namespace os
