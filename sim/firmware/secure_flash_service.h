// The BIOS's secure-flash service: 0x1E capability query, 0x1D capsule piece
// load, 0x1F capsule verification. The request's physical address arrives
// as two 32-bit halves in register words 1 (low) and 2 (high).
#pragma once
#include <cstdint>

#include "sim/core/board.h"
#include "sim/core/zeroed_buffer.h"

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
class SecureFlashService : public Device {
public:
    const char* Name() const override { return "secure-flash"; }
    void Attach(Board& board) override;
    void Refuse(secure_flash::Refusal what, bool on) { refuse_[static_cast<uint32_t>(what)] = on; }
    const secure_flash::Stats& Statistics() const { return stats_; }

private:
    bool Refusing(secure_flash::Refusal what) const { return refuse_[static_cast<uint32_t>(what)]; }

    void Serve(uint8_t command, const KesmoRegisterImage& r);

    void Load(uint64_t at);

    bool Judge(uint8_t policy, uint32_t kind, uint32_t size) const;

    void Verify(uint64_t at);

    Board* board_ = nullptr;
    ZeroedBuffer staged_;
    std::vector<uint8_t> loaded_;  // per 4 KiB of the capsule
    bool refuse_[3] = {};
    secure_flash::Stats stats_{};
};

}  // namespace sim
