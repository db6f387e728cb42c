// Platform questions before an update: the ME firmware version warning
// (type 1), a fixed yes (type 2) and the wrapper setup byte (type 3).
#include "flash/exports.h"
#include "flash/flash_interface.h"
#include "flash/image_parsers.h"
#include "flash/module_state.h"
#include "flash/variable_mailbox.h"

using namespace floq;

namespace {

constexpr uint32_t kMeReadSize = 0x20000;

// Reads the first 0x20000 bytes of flash, which is exactly what one FlashRead can deliver, and
// searches them for the version.
uint32_t MeVersionCheck(uint32_t* answer) {
    if (const uint32_t r = OpenFlashInterface(); r != kOk) return r;
    FlashBegin();
    FlashRead(0, kMeReadSize);
    // The version is copied out of the data buffer, so it stays usable after the interface is
    // closed.
    const auto version = FindMeVersion(Bytes(FlashData(), kMeReadSize));
    if (!version) {
        FlashEnd();
        CloseFlashInterface();
        return kErrIdentityBlock;
    }
    // Replaces the driver error text left by opening; the warning below replaces this one in turn.
    SetMessage(msg::kMeVersionRead);
    FlashEnd();
    CloseFlashInterface();
    if (MeVersionNeedsWarning(*version)) {
        SetMessage(msg::kEncryptionWarning);
        *answer = 1;
    }
    return kOk;
}

uint32_t WrapperSetupByte(uint32_t* answer) {
    // Starts as zeros, so the answer is 0 when the mailbox does not open. Bit 1 is masked from the
    // last byte: 7 is reported as 5.
    uint8_t buffer[4] = {};
    if (OpenVariableMailbox()) {
        uint64_t size = sizeof buffer;
        MailboxGetVariable(u"AmiWrapperSetup", kWrapperSetupGuid, nullptr, &size, buffer);
    }
    *answer = buffer[3] & ~uint32_t{2};
    CloseVariableMailbox();
    return kOk;
}

}  // namespace

extern "C" KDEFEXPORT uint32_t KSTDCALL FLOQ_platform_specific_update_pre_check(uint32_t type, uint32_t* answer) {
    uint32_t ignored = 0;
    // Lets the handlers write their answer without testing for null.
    if (answer == nullptr) answer = &ignored;
    *answer = 0;
    switch (type) {
        case 1: return MeVersionCheck(answer);
        case 2: *answer = 1; return kOk;
        case 3: return WrapperSetupByte(answer);
        default: return kErrUnknownPreCheck;
    }
}
