// The update module's exported functions (stdcall on 32-bit x86), and their
// pointer types for updaters that look them up by name.
#pragma once
#include <cstdint>

#include "platform/callconv.h"

extern "C" {
KDEFEXPORT uint32_t KSTDCALL FLOQ_check_bios_sw_version();
KDEFEXPORT uint32_t KSTDCALL FLOQ_check_bios_image(uint8_t* capsule, uintptr_t callback, uint32_t flags);
KDEFEXPORT uint32_t KSTDCALL FLOQ_update_bios_firmware(uint8_t* capsule, uintptr_t callback, uint32_t flags);
KDEFEXPORT uint32_t KSTDCALL FLOQ_get_bios_image(uint8_t* buffer, uint32_t* size);
KDEFEXPORT uint32_t KSTDCALL FLOQ_platform_specific_update_pre_check(uint32_t type, uint32_t* answer);
}

using FloqVersionFn = uint32_t(KSTDCALL*)();
using FloqImageFn = uint32_t(KSTDCALL*)(uint8_t* capsule, uintptr_t callback, uint32_t flags);
using FloqGetImageFn = uint32_t(KSTDCALL*)(uint8_t* buffer, uint32_t* size);
using FloqPreCheckFn = uint32_t(KSTDCALL*)(uint32_t type, uint32_t* answer);
