// Status words of the hardware service layers, in the style of 32-bit UEFI
// status codes. They never reach the host: items translate them.
#pragma once
#include <cstdint>

namespace hw {

inline constexpr uint32_t HW_STATUS_SUCCESS = 0;
inline constexpr uint32_t HW_STATUS_INVALID = 0x80000002;       // failed mapping; mailbox read-back disagreement
inline constexpr uint32_t HW_STATUS_DEVICE_ERROR = 0x80000007;  // SMBus
inline constexpr uint32_t HW_STATUS_TIMEOUT = 0x80000012;       // mailbox busy

}  // namespace hw
