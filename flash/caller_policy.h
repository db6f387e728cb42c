// Decisions by caller id and flags word: which callers the image check
// accepts, which runs ask the BIOS to verify the capsule (and with which
// policy byte), and which flash runs go on to write.
#pragma once
#include <cstdint>

namespace floq {

inline constexpr uint32_t caller16(uint32_t callerId) { return callerId & 0xFFFF; }
inline constexpr uint32_t callerHigh(uint32_t callerId) { return callerId & 0xFF00; }

bool ImageCheckAcceptsCaller(uint32_t callerId);

// Policy byte of the verification request, or 0 for no verification.
uint8_t VerificationPolicy(uint32_t flags, uint32_t callerId, bool validationRun);

// True when the run goes on to the update sequence (counting in a validation run).
bool RunsUpdateSequence(uint32_t flags, uint32_t callerId, bool validationRun);

}  // namespace floq
