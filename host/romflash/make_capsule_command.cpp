// romflash make-capsule: a capsule made from the board's current image, and
// what it changes told.
#include <iostream>
#include <string>
#include <vector>

#include "host/common/files.h"
#include "host/romflash/command_output.h"
#include "host/romflash/progress.h"
#include "sim/control.h"

namespace romflash {

namespace {

Json MadeJson(const std::string& path, const MadeCapsule& made) {
    Json j;
    j["file"] = path;
    j["size"] = made.capsule.size();
    j["changedBlocks"] = made.changedOffsets;
    j["sicf"] = made.sicf;
    j["bsaOffset"] = made.bsaOffset ? Json(*made.bsaOffset) : Json(nullptr);
    j["bsaLength"] = made.bsaLength;
    j["currentBsaLength"] = made.currentBsaLength ? Json(*made.currentBsaLength) : Json(nullptr);
    return j;
}

// The count of changed blocks, then how many of them lie in each area in turn.
void TellChangedBlocks(std::ostream& said, const std::vector<uint32_t>& offsets) {
    said << "  changed blocks: " << offsets.size();
    std::string region;
    int inRegion = 0;
    const char* sep = " (";
    for (size_t i = 0; i <= offsets.size(); ++i) {
        const std::string name = i < offsets.size() ? AreaName(offsets[i]) : "";
        if (name != region && inRegion > 0) {
            said << sep << region << " " << inRegion;
            sep = ", ";
            inRegion = 0;
        }
        region = name;
        ++inRegion;
    }
    said << (offsets.empty() ? "" : ")") << "\n";
}

void TellMade(std::ostream& said, const std::string& path, const MadeCapsule& made) {
    const bool carried = made.bsaOffset && made.currentBsaLength && *made.currentBsaLength == made.bsaLength;
    said << "wrote " << OutputName(path) << " (" << made.capsule.size() << " bytes) from the board's current image\n";
    TellChangedBlocks(said, made.changedOffsets);
    said << "  record store: " << (made.sicf ? "with a new \"SICF\" record" : "without a \"SICF\" record") << "\n";
    if (made.bsaOffset) {
        said << "  BSA_ block at " << HexWord(*made.bsaOffset) << ", " << made.bsaLength << " data bytes";
        if (carried)
            said << " (as long as the flash's: the update keeps the flash's data)\n";
        else
            said << " (the flash's has " << (made.currentBsaLength ? std::to_string(*made.currentBsaLength) : "none")
                 << ": the update writes the capsule's)\n";
    }
}

}  // namespace

int MakeCapsuleCommand(CommandContext& context) {
    std::vector<uint8_t> current(SimFlashSize());
    if (current.size() != kImageSize || SimFlashRead(0, current.data(), kImageSize) != 0) {
        std::cerr << "romflash: cannot read the board's flash\n";
        return kExitUsage;
    }
    const MadeCapsule made = MakeCapsule(current, context.recipe);
    if (!made.error.empty()) {
        std::cerr << "romflash: " << made.error << "\n";
        return kExitUsage;
    }
    const std::string& path = context.options.outPath;
    if (std::string error; !host::WriteOutput(path, made.capsule, error)) {
        std::cerr << "romflash: " << error << "\n";
        return kExitUsage;
    }
    if (context.out.json)
        *context.out.text << MadeJson(path, made).dump(2) << "\n";
    else
        TellMade(*context.out.text, path, made);
    return kExitOk;
}

}  // namespace romflash
