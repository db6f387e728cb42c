// The buffers the BIOS sets aside for its flash, secure-flash and variable
// mailbox services, and the "KOPW" / "KOTR" records that announce them
// (the DSDT names the records' addresses).
#pragma once
#include <cstdint>

#include "sim/firmware/firmware_layout.h"

namespace sim::layout {

// "KOPW": eight u32 fields; 0 = magic, 4 = length, then the buffers.
inline constexpr uint64_t kFlashDataBuffer = kServiceBuffersBase + 0x00000;  // 0x20000
inline constexpr uint64_t kFlashRequestBlock = kServiceBuffersBase + 0x20000;  // 17
inline constexpr uint64_t kCapabilityBuffer = kServiceBuffersBase + 0x21000;   // 512
inline constexpr uint64_t kCapsuleLoadRequest = kServiceBuffersBase + 0x22000; // 256
inline constexpr uint64_t kVerifyRequest = kServiceBuffersBase + 0x23000;      // 256
inline constexpr uint64_t kCapsuleChunkBuffer = kServiceBuffersBase + 0x30000; // 0x10000
// "KOTR": six u32 fields; 0 = magic, 4 = length, then the buffers.
inline constexpr uint64_t kMailboxCommandBuffer = kServiceBuffersBase + 0x40000;  // 128
inline constexpr uint64_t kMailboxRequestBlock = kServiceBuffersBase + 0x41000;   // 128
inline constexpr uint64_t kMailboxNameBuffer = kServiceBuffersBase + 0x42000;     // 512
inline constexpr uint64_t kMailboxDataBuffer = kServiceBuffersBase + 0x60000;     // 0x20000

inline constexpr uint32_t kKopwRecordSize = 32;
inline constexpr uint32_t kKotrRecordSize = 24;

static_assert(kMailboxDataBuffer + 0x20000 <= kServiceBuffersBase + kServiceBuffersSize);
static_assert(kMailboxDataBuffer + 0x20000 < (uint64_t{1} << 32));

}  // namespace sim::layout
