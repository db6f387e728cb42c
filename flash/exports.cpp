#include "flash/exports.h"

#include <cstring>

#include "flash/board_identity.h"
#include "flash/caller_policy.h"
#include "flash/flash_interface.h"
#include "flash/module_state.h"
#include "flash/region_table.h"
#include "flash/update_sequence.h"
#include "flash/validation.h"

using namespace floq;

namespace {
constexpr uint32_t kInterfaceVersion = 4;
}  // namespace

extern "C" {

KDEFEXPORT uint32_t KSTDCALL FLOQ_check_bios_sw_version() { return kInterfaceVersion; }

KDEFEXPORT uint32_t KSTDCALL FLOQ_check_bios_image(uint8_t* capsule, uintptr_t callback, uint32_t flags) {
    FLOQ_block_count = 0;
    if (!ImageCheckAcceptsCaller(FLOQ_caller_id)) return kErrCallerId;
    const uint32_t r = FLOQ_update_bios_firmware(capsule, callback, flags | UPD_VALIDATE_ONLY);
    if (r == kOk) SetMessage(msg::kValidationCompleted);
    return r;
}

KDEFEXPORT uint32_t KSTDCALL FLOQ_update_bios_firmware(uint8_t* capsule, uintptr_t callback, uint32_t flags) {
    g_module.flags = FLOQ_caller_id != 0 ? flags : 0;
    g_module.callbackValue = callback;

    // The identity block is read only for the checks that UPD_SKIP_BOARD_CHECK skips, so a flash
    // whose block was lost to a failed update can still be written again with that flag.
    if (!(g_module.flags & UPD_SKIP_BOARD_CHECK)) {
        uint8_t block[kBootIdentityBlockSize];
        if (ReadBootIdentityBlock(block) != kOk) return kErrIdentityBlock;
        if (const uint32_t r = CheckBoard(block, g_module.flags); r != kOk) return r;
    }

    if (const uint32_t r = OpenFlashInterface(); r != kOk) return r;
    const CapsuleDecision d = ValidateCapsule(capsule, g_module.flags, FLOQ_caller_id);
    uint32_t r = d.code;
    if (r == kOk && d.runSequence) r = UpdateSequence(const_cast<uint8_t*>(d.imageBase));
    // A flash run that verified the capsule and writes nothing for this caller succeeded: it does not
    // leave the validation's failure text behind.
    else if (r == kOk) SetMessage(msg::kValidationCompleted);
    CloseFlashInterface();
    return r;
}

KDEFEXPORT uint32_t KSTDCALL FLOQ_get_bios_image(uint8_t* buffer, uint32_t* size) {
    SetMessage(msg::kIncorrectBiosSize);
    if (buffer == nullptr || size == nullptr || *size < kFlashSize) return kErrBufferSize;
    uint8_t block[kBootIdentityBlockSize];
    if (ReadBootIdentityBlock(block) != kOk) return kErrIdentityBlock;
    if (!HoldsProjectCode(block)) return kErrProjectCode;
    if (const uint32_t r = OpenFlashInterface(); r != kOk) return r;
    std::memcpy(buffer + kUpperHalfOffset, FlashWindow() + kUpperHalfOffset, kUpperHalfSize);
    *size = kFlashSize;
    CloseFlashInterface();
    SetMessage(msg::kImageRead);
    return kOk;
}

}  // extern "C"
