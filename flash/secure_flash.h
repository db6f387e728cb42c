// The BIOS's secure-flash service: capability query, capsule pieces and
// capsule verification. Its four buffers and the capability answer are set
// up on first use and kept while the module is loaded.
#pragma once
#include <cstdint>

namespace floq {

inline constexpr uint32_t kCapsulePieceSize = 0x10000;

// Looks up "KOPW" and sets up the four secure-flash buffers unless that is done; undoes its own
// partial work on failure, so a later call tries again. *kopw receives the record's eight fields
// when the DSDT announced it, else null.
bool SetUpSecureFlash(const uint32_t** kopw);

// Asked of the BIOS once per loaded module; the first answer, a negative one too, is kept.
bool SecureFlashAvailable();
bool LoadCapsulePiece(const uint8_t* source, uint32_t offset, uint32_t size);
bool VerifyCapsule(uint8_t policy, uint32_t imageSize);

}  // namespace floq
