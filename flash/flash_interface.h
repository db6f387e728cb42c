// The flash window, the flash data buffer and request block, the BIOS's SMI
// flash service, the segment callbacks that accompany its requests, and the
// port marks. Opened and closed within each exported call.
#pragma once
#include <cstdint>

#include "hw/kesmo.h"

namespace floq {

inline constexpr uint32_t kFlashDataBufferSize = 0x20000;
inline constexpr uint32_t kFlashRequestSize = 17;

// Sub-functions (the SMI command byte of each request).
inline constexpr uint8_t kSubBegin = 0x20, kSubRead = 0x21, kSubErase = 0x22, kSubWrite = 0x23, kSubEnd = 0x24;

// 0 or 0x80000020; sets "Driver shell error." first and leaves it for the caller to replace.
uint32_t OpenFlashInterface();
void CloseFlashInterface();

// The 32 MiB window of the open interface (null while closed).
const uint8_t* FlashWindow();
// The flash data buffer of the open interface: its contents after a FlashRead.
const uint8_t* FlashData();

// Maps the window on its own (for the region check, which runs before the interface is opened).
const uint8_t* MapFlashWindow(KesmoHandle* handle);
void UnmapFlashWindow(KesmoHandle handle, const uint8_t* window);

// Flash service requests; in a validation run they behave as their table says.
void FlashBegin();
void FlashRead(uint32_t offset, uint32_t count);
void FlashErase(uint32_t offset, uint32_t count);
void FlashWrite(uint32_t offset, uint32_t count, const uint8_t* source);
void FlashEnd();
void ClearNvRequest();
void EraseRange(uint32_t offset, uint32_t count);

// While on, every write request carries the option 0x80000000.
void SetWriteMode(bool on);

// Hands the callback record to the driver's SEG32_CALLBACK when the updater gave a callback value.
void SegmentCallback();
// The record as it stands (the last values of each field).
const KesmoSegmentRecord& SegmentRecord();

// Checksum of written data: the NOT of the wrapping sum of its little-endian 32-bit words
// (a tail of 1 to 3 bytes is not summed).
uint32_t WriteChecksum(const uint8_t* data, uint32_t count);

}  // namespace floq
