// The update module's exported data objects and its private state: the flags
// word of the current call, the updater's callback value, the message texts
// and the return codes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/callconv.h"

// Tied to kEncryptionWarning by the static_assert below; a longer text needs a larger value here.
inline constexpr size_t kFloqMessageSize = 142;  // the longest text (141 characters) and its terminator

extern "C" {
KDEFEXPORT extern char FLOQ_mb[20];
KDEFEXPORT extern char FLOQ_customer[8];
KDEFEXPORT extern char FLOQ_major_version[4];
KDEFEXPORT extern char FLOQ_minor_version[4];
KDEFEXPORT extern uint32_t FLOQ_hardware_compatible_version;
KDEFEXPORT extern char FLOQ_date[12];
KDEFEXPORT extern uint32_t FLOQ_flash_size;
// FLOQ_check_bios_image tests this before doing anything else with the capsule, and
// ValidateCapsule receives it too.
KDEFEXPORT extern uint32_t FLOQ_caller_id;
KDEFEXPORT extern char FLOQ_Model_String[20];
KDEFEXPORT extern uint32_t FLOQ_systemflag;
KDEFEXPORT extern uint32_t FLOQ_pmbase;
KDEFEXPORT extern uint32_t FLOQ_A_S5_Pkg;
KDEFEXPORT extern uint32_t FLOQ_logo;
KDEFEXPORT extern uint8_t FLOQ_product;
KDEFEXPORT extern uint32_t FLOQ_boot_block_version;
// Reset by FLOQ_check_bios_image, raised by each write of a validation run and lowered by each
// write of a flash run.
KDEFEXPORT extern uint32_t FLOQ_block_count;
KDEFEXPORT extern char FLOQ_message[kFloqMessageSize];
}

namespace floq {

// Flags word bits (third argument of the image check and update calls).
inline constexpr uint32_t UPD_SKIP_BOARD_CHECK = 0x00000008;
inline constexpr uint32_t UPD_FLASH_ALWAYS = 0x00000010;
inline constexpr uint32_t UPD_PARTIAL = 0x00000100;
inline constexpr uint32_t UPD_WRITE_FV_BACKUP = 0x00000400;
inline constexpr uint32_t UPD_CLEAR_NVRAM = 0x00000800;
inline constexpr uint32_t UPD_REPLACE_US_MAIN = 0x00001000;
inline constexpr uint32_t UPD_SKIP_FV_CHECK = 0x00002000;
inline constexpr uint32_t UPD_SET_FTM_FLAG = 0x00008000;
// FLOQ_check_bios_image adds this bit to the caller's flags. FlashBegin, FlashErase and FlashWrite
// then send no request, while FlashRead still does.
inline constexpr uint32_t UPD_VALIDATE_ONLY = 0x80000000;

// Return codes.
inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kErrProjectCode = 0x80000001;
inline constexpr uint32_t kErrModel = 0x80000002;
inline constexpr uint32_t kErrCustomer = 0x80000004;
inline constexpr uint32_t kErrFormatByte = 0x80000005;
inline constexpr uint32_t kErrRegionSignature = 0x80000009;
// Also returned by the ME version pre-check when no version is found.
inline constexpr uint32_t kErrIdentityBlock = 0x80000010;
// The window could not be mapped, secure flash setup failed, or a buffer was not obtained.
inline constexpr uint32_t kErrDriver = 0x80000020;
// FLOQ_get_bios_image returns this for a null pointer or a size below kFlashSize.
inline constexpr uint32_t kErrBufferSize = 0x80000021;
inline constexpr uint32_t kErrCallerId = 0x80000022;
inline constexpr uint32_t kErrCapsuleFormat = 0x80001000;
inline constexpr uint32_t kErrSecureLoad = 0x80001001;
inline constexpr uint32_t kErrSecurity = 0x80001002;
inline constexpr uint32_t kErrFlashVerification = 0x80001003;
// Returned for pre-check types other than 1, 2 and 3.
inline constexpr uint32_t kErrUnknownPreCheck = 0xFFFFFFFF;

namespace msg {
inline constexpr char kDriverShellError[] = "Driver shell error.";
inline constexpr char kIncorrectBiosSize[] = "Incorrect bios size in DMI.";
inline constexpr char kImageRead[] = "Image read successfully completed.";
inline constexpr char kValidationCompleted[] = "Image validation sucessfully completed. ";
inline constexpr char kIntegrityCheckFailed[] = "Image integrity check failed.";
inline constexpr char kFileFormat[] = "The file format is not correct. Ensure that the filename extension is .CAP.";
inline constexpr char kSecureLoadFailed[] = "Failed to securely load BIOS.";
inline constexpr char kSecurityVerificationFailed[] = "Security verification failed.";
inline constexpr char kImageOutdated[] = "Image outdated. ";
inline constexpr char kUpdateCompleted[] = "BIOS update successfully completed. ";
inline constexpr char kUpdateCompletedStoreMended[] =
    "BIOS update successfully completed. The record store had no valid header: the image's header was written "
    "with the board's whole records.";
inline constexpr char kFlashVerificationFailed[] = "Flash verification failed.";
inline constexpr char kMeVersionRead[] = "Get current ME version successfully.";
inline constexpr char kEncryptionWarning[] =
    "Please back up your Bitlocker recovery key and suspend Bitlocker encryption in the operating system "
    "before updating your BIOS or ME firmware.";
static_assert(sizeof kEncryptionWarning == kFloqMessageSize);
static_assert(sizeof kUpdateCompletedStoreMended <= kFloqMessageSize);
}  // namespace msg

// Copies the text with its terminator into FLOQ_message.
void SetMessage(const char* text);

// The flags of the current call and the callback value the updater passed.
struct ModuleState {
    // Set at the start of FLOQ_update_bios_firmware, before the first check reads it; 0 when
    // FLOQ_caller_id is 0.
    uint32_t flags;
    // Passed on to the driver as a 32-bit value; 0 turns the segment callbacks off.
    uintptr_t callbackValue;
};
// constinit guarantees initialization at compile time, so no start-up order matters.
extern constinit ModuleState g_module;

inline bool ValidationRun() { return (g_module.flags & UPD_VALIDATE_ONLY) != 0; }

}  // namespace floq
