// romflash verify: whether the flash holds a capsule's image as an update
// with the given flags leaves it; the BSA_ data the update carries over and
// the record store it merges are compared as the update makes them.
#include <iostream>

#include "flash/region_table.h"
#include "host/romflash/command_output.h"
#include "host/romflash/update_preview.h"

namespace romflash {

namespace {

constexpr int kExitDiffers = 1;

}  // namespace

int VerifyCommand(CommandContext& context) {
    const std::optional<UpdatePreview> preview = PreviewUpdate(context.capsule, context.flags);
    if (!preview) {
        std::cerr << "romflash: " << context.options.capsulePath
                  << " holds no whole 32 MiB image after its header's ROM image offset\n";
        return kExitUsage;
    }
    const FlashChanges& changes = preview->changes;
    const bool agrees = changes.blocksDiffering == 0;
    if (context.out.json) {
        Json j;
        j["agrees"] = agrees;
        j["flags"] = context.flags;
        j["changes"] = ChangesJson(changes);
        j["releases"] = ReleasesJson(*preview);
        std::cout << j.dump(2) << "\n";
    } else if (agrees) {
        std::cout << "verify: the flash holds the capsule's image, as an update with flags " << HexWord(context.flags)
                  << " leaves it (the BSA_ data carried over, the record store merged, the regions it does not write "
                     "left out)\n";
    } else {
        std::cout << "verify: the flash differs from the capsule's image in " << changes.blocksDiffering
                  << " blocks of 4 KiB, the first at flash offset " << HexWord(changes.firstDifference.value_or(0))
                  << ":\n";
        for (const RegionChange& r : changes.regions)
            if (r.blocksDiffering != 0)
                std::cout << "  " << r.name << ": " << r.blocksDiffering << " of " << r.size / floq::kBlockSize
                          << " blocks\n";
    }
    return agrees ? kExitOk : kExitDiffers;
}

}  // namespace romflash
