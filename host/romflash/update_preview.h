// What an update of the board's flash with a capsule would do, for check,
// update and verify to tell: the blocks it would change, region by region,
// and the capsule's BIOS release against the board's.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "host/romflash/bios_identity.h"
#include "host/romflash/command_output.h"
#include "host/romflash/flash_changes.h"

namespace romflash {

struct UpdatePreview {
    std::vector<uint8_t> flash, after;  // the board's flash now, and as the update would leave it
    FlashChanges changes;               // between the two
    std::optional<BiosIdentity> capsuleBios, boardBios;
};
// Nothing when the capsule holds no whole image or the board has no flash.
std::optional<UpdatePreview> PreviewUpdate(std::span<const uint8_t> capsule, uint32_t flags);

// {"model", "customer", "projectCode", "formatByte", "release", "date"}, or null.
Json IdentityJson(const std::optional<BiosIdentity>& id);
// {"blocksDiffering", "firstDifference", "regions": [{"name", "offset", "blocks", "blocksDiffering", "update"}]}
Json ChangesJson(const FlashChanges& changes);
// {"capsule", "board", "capsuleIs"}
Json ReleasesJson(const UpdatePreview& preview);

// "alreadyHeld", "changes" and "releases" into `j`.
void AddPreview(Json& j, const UpdatePreview& preview);
// The blocks an update would change (or that it would write nothing), and the releases.
void PrintPreview(const UpdatePreview& preview, std::ostream& out);

// The text that says an update would leave the flash as it is.
inline constexpr char kAlreadyHeld[] = "the flash already holds this image";

// One line per region with its differing blocks, under `title`.
void PrintChanges(const FlashChanges& changes, const char* title, std::ostream& out);
void PrintReleases(const UpdatePreview& preview, std::ostream& out);
// "9050 of 10/11/2024", or "none" without a block.
std::string ReleaseText(const std::optional<BiosIdentity>& id);

}  // namespace romflash
