// The BIOS's UEFI variable mailbox on SMI 0xEF, with the buffers the "KOTR"
// record announces or the module's own. Opened for each use.
#pragma once
#include <cstdint>

namespace floq {

inline constexpr uint64_t kEfiSuccess = 0;
inline constexpr uint64_t kEfiInvalidParameter = 0x8000000000000002ull;
inline constexpr uint64_t kEfiUnsupported = 0x8000000000000003ull;
inline constexpr uint64_t kEfiBufferTooSmall = 0x8000000000000005ull;
inline constexpr uint64_t kEfiDeviceError = 0x8000000000000007ull;
inline constexpr uint64_t kEfiNotFound = 0x800000000000000Eull;
inline constexpr uint64_t kEfiAborted = 0x8000000000000015ull;
inline constexpr uint64_t kMailboxUnanswered = ~uint64_t{0};

inline constexpr uint32_t kMailboxDataSize = 0x20000;
inline constexpr uint32_t kMailboxSetLimit = 0x1A000;
inline constexpr uint32_t kMailboxNameChars = 255;

// UEFI status of an answered request from the error flag and the status code.
uint64_t MailboxStatus(bool errorFlag, uint8_t statusCode);

bool OpenVariableMailbox();
void CloseVariableMailbox();

// Names are UTF-16 with a terminator, at most 255 characters.
uint64_t MailboxGetVariable(const char16_t* name, const uint8_t* guid, uint32_t* attributes, uint64_t* size,
                            void* data);
uint64_t MailboxSetVariable(const char16_t* name, const uint8_t* guid, uint32_t attributes, uint64_t size,
                            const void* data);

inline constexpr uint8_t kWrapperSetupGuid[16] = {0xA3, 0x31, 0x1C, 0xC6, 0x5D, 0xCB, 0xDD, 0x46,
                                                  0x9F, 0xE5, 0x8A, 0x82, 0xBB, 0xC7, 0x24, 0x83};
inline constexpr uint8_t kFtmActiveFlagGuid[16] = {0x1C, 0x59, 0x34, 0x40, 0xEA, 0x48, 0xDC, 0x4C,
                                                   0x86, 0x4F, 0xE7, 0xCB, 0x61, 0xCF, 0xD0, 0xF2};

}  // namespace floq
