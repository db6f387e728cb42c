// The BIOS variable service: one field of a UEFI variable read or written by
// a request block left in the buffer the BIOS announces as "RAMB" in its
// DSDT, served by an SMI on the FADT's SMI command port. The reply carries no
// status: a refused or unknown variable reads as the data word returned.
#pragma once
#include <cstddef>
#include <cstdint>

#include "firmware/efi_guid.h"

namespace firmware {

inline constexpr uint32_t kBiosVariableReadField = 0x80000006;
inline constexpr uint32_t kBiosVariableWriteField = 0x80000007;
inline constexpr uint8_t kBiosVariableServiceSmi = 0x90;  // written to the SMI command port
inline constexpr uint32_t kBiosVariableBufferMapSize = 0x10000;
inline constexpr uint32_t kNoVariableBuffer = 0xFFFFFFFF;  // FindVariableBuffer's "not found"

// Exchanged with the BIOS at offset 0 of the shared buffer; little-endian.
struct BiosVariableRequest {
    uint32_t fieldOffset;  // byte offset of the field within the variable's data
    uint32_t fieldSize;    // 1, 2 or 4
    uint32_t data;         // 0 in a read; the new value in a write; the value read in the reply
    uint32_t command;      // kBiosVariableReadField or kBiosVariableWriteField
    EfiGuid guid;
    char16_t name[120];  // UTF-16LE without terminator, the rest 0 (names up to 119 characters)
};
static_assert(sizeof(BiosVariableRequest) == 272);
static_assert(offsetof(BiosVariableRequest, fieldSize) == 4 && offsetof(BiosVariableRequest, data) == 8 &&
              offsetof(BiosVariableRequest, command) == 12 && offsetof(BiosVariableRequest, guid) == 16 &&
              offsetof(BiosVariableRequest, name) == 32);
inline constexpr size_t kBiosVariableMaxNameLength = sizeof(BiosVariableRequest::name) / 2 - 1;

// Physical address of the shared buffer, or kNoVariableBuffer. Found once and
// kept together with the SMI command port (the address counts as known only
// while both are non-zero).
uint32_t FindVariableBuffer();

// The 32-bit data word of the reply (0 when the request could not be made).
uint32_t GetBiosVariable(const char16_t* name, const EfiGuid* guid, uint32_t offset, uint32_t size);
void SetBiosVariable(const char16_t* name, const EfiGuid* guid, uint32_t offset, uint32_t size, uint32_t value);

// The same requests, telling whether the BIOS answered: false when there was
// no buffer or SMI port, a mapping of the buffer failed, or the BIOS left the
// request unanswered (*value is then 0). A read that answers 0 is asked once
// more with the data word preset to kBiosVariableUnansweredMark, which only
// an answer replaces. A write is read back and holds only when the field then
// holds the value's low `size` bytes.
bool TryGetBiosVariable(const char16_t* name, const EfiGuid* guid, uint32_t offset, uint32_t size, uint32_t* value);
bool TrySetBiosVariable(const char16_t* name, const EfiGuid* guid, uint32_t offset, uint32_t size, uint32_t value);
inline constexpr uint32_t kBiosVariableUnansweredMark = 0xFFFFFFFF;

// The request block as last sent (for tests of its layout).
const BiosVariableRequest& LastBiosVariableRequest();
// Forgets the SMI port and buffer address found so far; one part of ResetDiscovery (firmware/discovery.h).
void ForgetVariableBuffer();

}  // namespace firmware
