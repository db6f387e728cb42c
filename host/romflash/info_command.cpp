// romflash info: the board's, the BIOS's and the module's identity, as text
// or as one JSON document.
#include <iostream>
#include <string>

#include "flash/region_table.h"
#include "host/romflash/firmware_info.h"
#include "host/romflash/update_preview.h"

namespace romflash {

namespace {

std::string BiosLine(const std::optional<BiosIdentity>& id) {
    if (!id) return "no boot identity block";
    return "BIOS " + ReleaseText(id) + ", model \"" + id->model + "\", customer \"" + id->customer + "\", project " +
           id->projectCode + " (boot identity block at " + HexWord(floq::kUpperHalfOffset + id->offset) + ")";
}

}  // namespace

int InfoCommand(CommandContext& context) {
    const FirmwareInfo info = ReadFirmwareInfo(context.module, context.capsule, !context.options.capsulePath.empty(),
                                               context.options.common.board);
    if (context.out.json) {
        std::cout << FirmwareInfoJson(info).dump(2) << "\n";
        return kExitOk;
    }
    const ModuleIdentity& module = info.module;
    std::cout << "board:      " << module.modelString << " (" << module.mb << ", customer " << module.customer
              << "; simulated board profile " << info.boardProfile << ")\n"
              << "flash:      " << BiosLine(info.flashBios) << "\n";
    if (info.withCapsule) {
        std::cout << "capsule:    " << (info.capsuleWhole ? BiosLine(info.capsuleBios) : "no whole 32 MiB image");
        if (info.capsuleBios && info.flashBios) {
            const std::string is = CompareReleases(*info.capsuleBios, *info.flashBios);
            std::cout << (is == "the same" ? "; the same release as the flash's"
                          : is == "unknown" ? ""
                                            : "; " + is + " than the flash's");
        }
        std::cout << "\n";
    }
    std::cout << "flash size: " << module.flashSize << " bytes (" << (module.flashSize >> 20) << " MiB)\n"
              << "module:     " << info.modulePath << ", release " << module.majorVersion << "." << module.minorVersion
              << " of " << module.date << ", interface version " << info.interfaceVersion << "\n";
    return kExitOk;
}

}  // namespace romflash
