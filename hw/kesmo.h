// The hardware-access driver library, imported by name at load time.
// 32-bit callers use stdcall, except SEG32_CALLBACK (cdecl); the 64-bit
// update module uses the x64 convention, where the two records travel as
// addresses of copies.
#pragma once
#include <cstdint>

#include "platform/callconv.h"

#if defined(KESMO_BUILDING_DRIVER)
#define KESMO_API KEXPORT
#else
#define KESMO_API KIMPORT
#endif

// Physical addresses are 32-bit in the 32-bit libraries and 64-bit in romwright64.
using KesmoPhysAddr = uintptr_t;
// Handles filled by MapPhysToLin and AllocatePhysMemory are pointer-sized.
using KesmoHandle = uintptr_t;

// The register image SetPortValReg loads into the processor's general
// registers before the SMI port write: seven 32-bit words in the driver's
// record order. The services say which word carries what.
struct KesmoRegisterImage {
    uint32_t word[7];
};
static_assert(sizeof(KesmoRegisterImage) == 28);

// The 17-byte record handed to the updater's segment callback.
#pragma pack(push, 1)
struct KesmoSegmentRecord {
    uint32_t dataAddress;
    uint32_t flashOffset;
    uint32_t byteCount;
    uint32_t checksum;
    uint8_t subFunction;
};
#pragma pack(pop)
static_assert(sizeof(KesmoSegmentRecord) == 17);

#if defined(__x86_64__)
using KesmoRegisterArg = const KesmoRegisterImage*;
using KesmoSegmentArg = const KesmoSegmentRecord*;
#else
using KesmoRegisterArg = KesmoRegisterImage;
using KesmoSegmentArg = KesmoSegmentRecord;
#endif

extern "C" {
KESMO_API void KSTDCALL GetPortVal(uint16_t port, uint32_t* value, uint8_t size);
KESMO_API void KSTDCALL SetPortVal(uint16_t port, uint32_t value, uint8_t size);
KESMO_API uint8_t* KSTDCALL MapPhysToLin(KesmoPhysAddr physAddress, uint32_t length, KesmoHandle* handle);
KESMO_API void KSTDCALL UnmapPhysicalMemory(KesmoHandle handle, uint8_t* linAddress);
KESMO_API void KSTDCALL KESMO_ReadMSR(uint32_t index, uint64_t* value);
KESMO_API void KSTDCALL KESMO_WriteMSR(uint32_t index, const uint64_t* value);
KESMO_API KesmoPhysAddr KSTDCALL AllocatePhysMemory(uint32_t size, KesmoHandle* handle);
KESMO_API void KSTDCALL FreePhysMemory(KesmoHandle handle);
KESMO_API void KSTDCALL SetPortValReg(uint16_t port, uint32_t value, uint8_t size, KesmoRegisterArg registers);
KESMO_API void KCDECL SEG32_CALLBACK(uint32_t callbackValue, KesmoSegmentArg record);
}
