// The secure-flash service keeps the pieces of a capsule in SMRAM and
// verifies the whole capsule on request. Policy 2 checks the signature and
// that it was issued for this board; policy 4 (a forced update) checks the
// signature only. Each request can be refused on demand.
#include "sim/firmware/secure_flash_service.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/flash/bios_image.h"
#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/core/zeroed_buffer.h"

namespace sim {

using namespace secure_flash;

void SecureFlashRefuse(Refusal what, bool refuse) {
    Board::Instance().Devices().secureFlash.Refuse(what, refuse);
}
const Stats* SecureFlashStats() {
    return &Board::Instance().Devices().secureFlash.Statistics();
}

void SecureFlashService::Attach(Board& board) {
    board_ = &board;
    staged_ = MakeZeroedBufferFilledWhole(kMaxCapsule);  // SMRAM the capsule lands in, untouched until then
    if (!staged_) std::abort();
    loaded_.assign(kMaxCapsule / 0x1000, 0);
    for (uint8_t c : {kLoad, kCapability, kVerify})
        board.Smi().Register(c, [this](uint8_t command, const KesmoRegisterImage& r) { Serve(command, r); });
}

void SecureFlashService::Serve(uint8_t command, const KesmoRegisterImage& r) {
    const uint64_t at = uint64_t{r.word[1]} | (uint64_t{r.word[2]} << 32);
    switch (command) {
        case kCapability: {
            ++stats_.capabilityQueries;
            if (Refusing(Refusal::Capability)) return;  // the buffer stays as the caller left it
            const uint8_t answer[4] = {0x01, 0x07, 0x00, 0x10};  // interface 1; load, verify, update; 4 KiB
            board_->Memory().Write(at, answer, sizeof answer);
            break;
        }
        case kLoad: Load(at); break;
        case kVerify: Verify(at); break;
    }
}

void SecureFlashService::Load(uint64_t at) {
    uint8_t q[17];
    if (!board_->Memory().Read(at, q, sizeof q)) return;
    uint64_t chunk;
    uint32_t offset, size;
    std::memcpy(&chunk, q, 8);
    std::memcpy(&offset, q + 8, 4);
    std::memcpy(&size, q + 12, 4);
    const uint8_t* data = board_->Memory().Resolve(chunk, size);
    if (Refusing(Refusal::Load) || size == 0 || size > kMaxPiece || offset > kMaxCapsule ||
        size > kMaxCapsule - offset || data == nullptr) {
        ++stats_.piecesRefused;
        return;  // state stays 1
    }
    if (offset == 0) loaded_.assign(loaded_.size(), 0);  // a new capsule starts
    std::memcpy(staged_.get() + offset, data, size);
    for (uint32_t g = offset / 0x1000; g < (offset + size + 0xFFF) / 0x1000; ++g) loaded_[g] = 1;
    ++stats_.piecesLoaded;
    stats_.bytesLoaded += size;
    const uint8_t accepted = 0;
    board_->Memory().Write(at + 16, &accepted, 1);
}

bool SecureFlashService::Judge(uint8_t policy, uint32_t kind, uint32_t size) const {
    if ((policy != 2 && policy != 4) || kind != 7 || size != kMaxCapsule) return false;
    for (uint32_t g = 0; g < size / 0x1000; ++g)
        if (!loaded_[g]) return false;
    const uint8_t* capsule = staged_.get();
    uint32_t headerSize, imageSize;
    uint16_t romOffset;
    std::memcpy(&headerSize, capsule + 16, 4);
    std::memcpy(&imageSize, capsule + 24, 4);
    std::memcpy(&romOffset, capsule + 28, 2);
    if (std::memcmp(capsule, image::kCapsuleGuid, 16) != 0 || headerSize != image::kCapsuleHeaderSize ||
        imageSize != size || romOffset != image::kCapsuleHeaderSize)
        return false;
    // The signature covers every byte staged (the header fields above and the board name included).
    if (image::CheckSignature(capsule, size) != image::Signature::Valid) return false;
    if (policy == 2 && std::memcmp(capsule + image::kSignatureBoardOffset, "Q7120\0\0\0", 8) != 0) return false;
    return true;
}

void SecureFlashService::Verify(uint64_t at) {
    uint8_t q[34];
    if (!board_->Memory().Read(at, q, sizeof q)) return;
    uint32_t kind, size;
    std::memcpy(&kind, q + 1, 4);
    std::memcpy(&size, q + 21, 4);
    ++stats_.verifications;
    stats_.lastPolicy = q[0];
    stats_.lastVerifySize = size;
    const uint8_t result = !Refusing(Refusal::Verify) && Judge(q[0], kind, size) ? 0 : 1;
    if (result == 0) ++stats_.verificationsAccepted;
    board_->Memory().Write(at + 29, &result, 1);
}

}  // namespace sim
