/*
 * Gathers the identities of the module, the flash and an optional capsule into one FirmwareInfo,
 * then renders that as JSON. Reading calls into the module, so it must be loaded first; the JSON
 * step works from the gathered values alone.
 */
#include "host/romflash/firmware_info.h"

#include "flash/region_table.h"
#include "host/romflash/board_flash.h"
#include "host/romflash/flash_changes.h"
#include "host/romflash/update_preview.h"

namespace romflash {

FirmwareInfo ReadFirmwareInfo(const UpdateModule& m, std::span<const uint8_t> capsule, bool withCapsule,
                              const std::string& boardProfile) {
    FirmwareInfo info;
    info.module = m.Identity();
    info.modulePath = m.Path();
    info.interfaceVersion = m.checkSwVersion();
    info.boardProfile = boardProfile;
    // flashBios stays empty both when the flash cannot be read and when it holds no identity
    // block.
    if (const auto flash = ReadBoardFlash()) info.flashBios = UpperHalfIdentity(*flash);
    info.withCapsule = withCapsule;
    // A missing or short capsule gives an empty span, for which UpperHalfIdentity returns nothing,
    // so neither case needs a branch.
    const std::span<const uint8_t> image = CapsuleImage(capsule);
    info.capsuleWhole = !image.empty();
    info.capsuleBios = UpperHalfIdentity(image);
    return info;
}

Json FirmwareInfoJson(const FirmwareInfo& info) {
    Json j;
    j["model"] = info.module.modelString;
    j["mb"] = info.module.mb;
    j["customer"] = info.module.customer;
    j["boardProfile"] = info.boardProfile;
    j["flash"] = IdentityJson(info.flashBios);
    // The key depends on a capsule being given, not on its block being found, which keeps the two
    // cases apart for the reader.
    if (info.withCapsule) j["capsule"] = IdentityJson(info.capsuleBios);
    // Told from the capsule's side: capsule 9051 over flash 9050 is "newer".
    if (info.withCapsule && info.capsuleBios && info.flashBios)
        j["capsuleIs"] = CompareReleases(*info.capsuleBios, *info.flashBios);
    j["flashSize"] = info.module.flashSize;
    j["module"] = {{"path", info.modulePath},
                   {"release", info.module.majorVersion + "." + info.module.minorVersion},
                   {"date", info.module.date},
                   {"interfaceVersion", info.interfaceVersion}};
    return j;
}

}  // namespace romflash
