// romflash info: who is who before an update. The board and the module as
// the module's exports name them, the BIOS the flash holds (and a capsule's,
// when one is given) as their boot identity blocks name it, and the flash size.
#include <iostream>
#include <optional>
#include <string>

#include "flash/region_table.h"
#include "host/romflash/board_flash.h"
#include "host/romflash/command_output.h"
#include "host/romflash/update_preview.h"

namespace romflash {

namespace {

std::optional<BiosIdentity> UpperHalfIdentity(std::span<const uint8_t> image) {
    if (image.size() != floq::kFlashSize) return std::nullopt;
    return FindBiosIdentity(image.data() + floq::kUpperHalfOffset, floq::kUpperHalfSize);
}

std::string BiosLine(const std::optional<BiosIdentity>& id) {
    if (!id) return "no boot identity block";
    return "BIOS " + ReleaseText(id) + ", model \"" + id->model + "\", customer \"" + id->customer + "\", project " +
           id->projectCode + " (boot identity block at " + HexWord(floq::kUpperHalfOffset + id->offset) + ")";
}

}  // namespace

int InfoCommand(CommandContext& context) {
    const UpdateModule& m = context.module;
    const ModuleIdentity module = m.Identity();
    const std::optional<std::vector<uint8_t>> flash = ReadBoardFlash();
    const std::optional<BiosIdentity> flashBios = flash ? UpperHalfIdentity(*flash) : std::nullopt;
    const bool withCapsule = !context.options.capsulePath.empty();
    const std::span<const uint8_t> image = CapsuleImage(context.capsule);
    const std::optional<BiosIdentity> capsuleBios = UpperHalfIdentity(image);
    const std::string release = module.majorVersion + "." + module.minorVersion;
    const uint32_t interfaceVersion = context.module.checkSwVersion();
    if (context.out.json) {
        Json j;
        j["model"] = module.modelString;
        j["mb"] = module.mb;
        j["customer"] = module.customer;
        j["boardProfile"] = context.options.common.board;
        j["flash"] = IdentityJson(flashBios);
        if (withCapsule) j["capsule"] = IdentityJson(capsuleBios);
        if (withCapsule && capsuleBios && flashBios) j["capsuleIs"] = CompareReleases(*capsuleBios, *flashBios);
        j["flashSize"] = module.flashSize;
        j["module"] = {{"path", m.Path()}, {"release", release}, {"date", module.date},
                       {"interfaceVersion", interfaceVersion}};
        std::cout << j.dump(2) << "\n";
        return kExitOk;
    }
    std::cout << "board:      " << module.modelString << " (" << module.mb << ", customer " << module.customer
              << "; simulated board profile " << context.options.common.board << ")\n"
              << "flash:      " << BiosLine(flashBios) << "\n";
    if (withCapsule) {
        std::cout << "capsule:    " << (image.empty() ? std::string("no whole 32 MiB image") : BiosLine(capsuleBios));
        if (capsuleBios && flashBios) {
            const std::string is = CompareReleases(*capsuleBios, *flashBios);
            std::cout << (is == "the same" ? "; the same release as the flash's"
                          : is == "unknown" ? ""
                                            : "; " + is + " than the flash's");
        }
        std::cout << "\n";
    }
    std::cout << "flash size: " << module.flashSize << " bytes (" << (module.flashSize >> 20) << " MiB)\n"
              << "module:     " << m.Path() << ", release " << release << " of " << module.date
              << ", interface version " << interfaceVersion << "\n";
    return kExitOk;
}

}  // namespace romflash
