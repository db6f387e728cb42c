// The BIOS's UEFI variable mailbox: SMI 0xEF with the physical address of a
// command buffer in register word 4. Command word (op << 8) | 0xEF; the
// handler replaces the low byte, sets bit 0 of offset 24 on an error and puts
// the status code in bits 15..8. Operations: 1 get variable, 3 set variable,
// on the BIOS's UEFI variable store.
#pragma once
#include <cstdint>
#include <string>

#include "sim/core/board.h"
#include "sim/firmware/uefi_variables.h"

namespace sim::var_mailbox {

inline constexpr uint8_t kCommand = 0xEF;
inline constexpr uint32_t kCommandWord = 4;
inline constexpr uint8_t kOpGet = 1, kOpSet = 3;
inline constexpr uint8_t kInvalidParameter = 0x82, kBufferTooSmall = 0x85, kUnsupported = 0x86,
                         kDeviceError = 0x87, kNotFound = 0x8E;
inline constexpr uint32_t kMaxData = 0x20000;

inline constexpr uint8_t kWrapperSetupGuid[16] = {0xA3, 0x31, 0x1C, 0xC6, 0x5D, 0xCB, 0xDD, 0x46,
                                                  0x9F, 0xE5, 0x8A, 0x82, 0xBB, 0xC7, 0x24, 0x83};
inline constexpr uint8_t kFtmActiveGuid[16] = {0x1C, 0x59, 0x34, 0x40, 0xEA, 0x48, 0xDC, 0x4C,
                                               0x86, 0x4F, 0xE7, 0xCB, 0x61, 0xCF, 0xD0, 0xF2};

struct Stats {
    uint32_t requests, gets, sets, errors;
};

}  // namespace sim::var_mailbox

namespace sim {
// The mailbox serves the BIOS's UEFI variable store (sim/uefi_variables.h).
// Leave every request unanswered (the handler is missing or hangs).
void SetMailboxUnanswered(bool on);
const var_mailbox::Stats* MailboxStats();
class VariableMailbox : public Device {
public:
    explicit VariableMailbox(UefiVariableStore& variables) : variables_(variables) {}
    const char* Name() const override { return "variable-mailbox"; }
    void Attach(Board& board) override;
    bool unanswered_ = false;
    var_mailbox::Stats stats_{};

private:
    void Serve(const KesmoRegisterImage& r);

    // Reads the request block; false for addresses that lead nowhere or an unterminated name.
    bool ReadRequest(uint32_t at, EfiGuid& guid, std::u16string& name, uint32_t field[4]);

    uint8_t Get(uint32_t at);

    uint8_t Set(uint32_t at);

    Board* board_ = nullptr;
    UefiVariableStore& variables_;
};

}  // namespace sim
