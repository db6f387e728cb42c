// The BIOS's secure-flash service: 0x1E capability query, 0x1D capsule piece
// load, 0x1F capsule verification. The request's physical address arrives
// as two 32-bit halves in register words 1 (low) and 2 (high).
#pragma once
#include <cstdint>

namespace sim::secure_flash {

inline constexpr uint8_t kLoad = 0x1D, kCapability = 0x1E, kVerify = 0x1F;
inline constexpr uint32_t kMaxCapsule = 0x02001000;
inline constexpr uint32_t kMaxPiece = 0x10000;

enum class Refusal : uint32_t { Capability = 0, Load = 1, Verify = 2 };

struct Stats {
    uint32_t capabilityQueries, piecesLoaded, piecesRefused, verifications, verificationsAccepted;
    uint8_t lastPolicy;
    uint32_t lastVerifySize;
    uint64_t bytesLoaded;
};

}  // namespace sim::secure_flash

namespace sim {
// Refuse the given request from now on (or serve it again).
void SecureFlashRefuse(secure_flash::Refusal what, bool refuse);
const secure_flash::Stats* SecureFlashStats();
}  // namespace sim
