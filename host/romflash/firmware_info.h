// Who is who before an update: the board and the module as the module's
// exports name them, the BIOS the flash holds (and a capsule's) as their boot
// identity blocks name it, and the flash size; gathered once for info and
// for the web console.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/romflash/bios_identity.h"
#include "host/romflash/command_output.h"
#include "host/romflash/update_module.h"

namespace romflash {

struct FirmwareInfo {
    ModuleIdentity module;
    std::string modulePath;
    uint32_t interfaceVersion = 0;
    std::string boardProfile;
    std::optional<BiosIdentity> flashBios;
    bool withCapsule = false, capsuleWhole = false;  // a capsule was given; it holds a whole image
    std::optional<BiosIdentity> capsuleBios;
};

// `capsule` empty with `withCapsule` false: no capsule to name.
FirmwareInfo ReadFirmwareInfo(const UpdateModule& m, std::span<const uint8_t> capsule, bool withCapsule,
                              const std::string& boardProfile);
// {"model", "mb", "customer", "boardProfile", "flash", ["capsule", "capsuleIs"], "flashSize", "module"}
Json FirmwareInfoJson(const FirmwareInfo& info);

}  // namespace romflash
