// The driver operations as the update module uses them: physically
// contiguous buffers (BIOS-provided or the module's own), SMIs on port 0xB2
// with a register image, port marks and CMOS bytes.
#pragma once
#include <cstdint>
#include <type_traits>

#include "hw/kesmo.h"

namespace floq {

inline constexpr uint16_t kSmiPort = 0xB2;
inline constexpr uint16_t kPostCodePort = 0x80;
inline constexpr uint16_t kSubFunctionPort = 0xE0;

struct PhysBuffer {
    KesmoPhysAddr phys;
    KesmoHandle allocation;
    KesmoHandle mapping;
    uint8_t* lin;
    bool owned;  // allocated by the module, freed on release
};

// Maps the buffer the BIOS provides at `provided`, or (provided = 0) allocates one of `size` bytes and
// maps it. An own buffer whose address must travel to the BIOS in 32 bits has to lie wholly below
// 4 GiB; one that does not is freed and counts as a failed allocation. On failure nothing is left held.
bool AcquireBuffer(PhysBuffer& buffer, uint32_t provided, uint32_t size, bool addressIn32Bits);
// Unmaps, and frees an own buffer; a buffer never acquired is left alone.
void ReleaseBuffer(PhysBuffer& buffer);

inline uint32_t Low32(KesmoPhysAddr a) { return static_cast<uint32_t>(a); }
inline uint32_t High32(KesmoPhysAddr a) { return static_cast<uint32_t>(static_cast<uint64_t>(a) >> 32); }

// The register image travels by value on 32-bit x86 and as the address of a copy on x86-64.
template <class Arg = KesmoRegisterArg>
inline Arg RegisterArg(const KesmoRegisterImage& image) {
    if constexpr (std::is_pointer_v<Arg>) return &image;
    else return image;
}
template <class Arg = KesmoSegmentArg>
inline Arg SegmentArg(const KesmoSegmentRecord& record) {
    if constexpr (std::is_pointer_v<Arg>) return &record;
    else return record;
}

// Writes the command byte to the SMI port with the register image; returns when the BIOS is done.
void RaiseSmi(uint8_t command, const KesmoRegisterImage& image);
void PortMark(uint16_t port, uint8_t value);
void CmosWrite(uint8_t index, uint8_t value);

}  // namespace floq
