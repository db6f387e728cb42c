#include "host/romflash/update_preview.h"

#include <cstdio>
#include <string>

#include "flash/region_table.h"
#include "host/romflash/board_flash.h"

namespace romflash {

std::optional<UpdatePreview> PreviewUpdate(std::span<const uint8_t> capsule, uint32_t flags) {
    const std::span<const uint8_t> image = CapsuleImage(capsule);
    if (image.empty()) return std::nullopt;
    std::optional<std::vector<uint8_t>> flash = ReadBoardFlash();
    if (!flash) return std::nullopt;
    UpdatePreview p;
    p.flash = std::move(*flash);
    p.after = FlashAfterUpdate(image, p.flash, flags);
    p.changes = CompareFlash(p.after, p.flash, flags);
    p.capsuleBios = UpperHalfIdentity(image);
    p.boardBios = UpperHalfIdentity(p.flash);
    return p;
}

Json IdentityJson(const std::optional<BiosIdentity>& id) {
    if (!id) return nullptr;
    Json j;
    j["offset"] = floq::kUpperHalfOffset + id->offset;
    j["model"] = id->model;
    j["customer"] = id->customer;
    j["projectCode"] = id->projectCode;
    j["formatByte"] = id->formatByte;
    j["release"] = id->release;
    j["date"] = id->date;
    return j;
}

Json ChangesJson(const FlashChanges& changes) {
    Json j;
    j["blocksDiffering"] = changes.blocksDiffering;
    j["firstDifference"] = changes.firstDifference ? Json(*changes.firstDifference) : Json(nullptr);
    Json regions = Json::array();
    for (const RegionChange& r : changes.regions)
        regions.push_back({{"name", r.name},
                           {"offset", r.offset},
                           {"blocks", r.size / floq::kBlockSize},
                           {"blocksDiffering", r.blocksDiffering},
                           {"update", RegionWriteName(r.write)}});
    j["regions"] = regions;
    return j;
}

Json ReleasesJson(const UpdatePreview& p) {
    Json j;
    j["capsule"] = IdentityJson(p.capsuleBios);
    j["board"] = IdentityJson(p.boardBios);
    j["capsuleIs"] = p.capsuleBios && p.boardBios ? CompareReleases(*p.capsuleBios, *p.boardBios) : "unknown";
    return j;
}

void PrintChanges(const FlashChanges& changes, const char* title, std::ostream& out) {
    out << title << "\n";
    for (const RegionChange& r : changes.regions) {
        char line[96];
        std::snprintf(line, sizeof line, "  %-27s %4u of %4u   %s\n", r.name, r.blocksDiffering,
                      r.size / floq::kBlockSize, RegionWriteName(r.write));
        out << line;
    }
}

std::string ReleaseText(const std::optional<BiosIdentity>& id) {
    if (!id) return "none (no boot identity block)";
    if (id->release.empty()) return "unknown (the boot identity block names no release)";
    return id->release + (id->date.empty() ? std::string() : " of " + id->date);
}

void PrintReleases(const UpdatePreview& p, std::ostream& out) {
    const std::string is = p.capsuleBios && p.boardBios ? CompareReleases(*p.capsuleBios, *p.boardBios) : "unknown";
    out << "BIOS release: the capsule's " << ReleaseText(p.capsuleBios) << ", the board's " << ReleaseText(p.boardBios)
        << (is == "the same" ? ": the same release" : is == "unknown" ? "" : ": the capsule's is " + is) << "\n";
}

void AddPreview(Json& j, const UpdatePreview& p) {
    j["alreadyHeld"] = p.changes.blocksDiffering == 0;
    j["changes"] = ChangesJson(p.changes);
    j["releases"] = ReleasesJson(p);
}

void PrintPreview(const UpdatePreview& p, std::ostream& out) {
    if (p.changes.blocksDiffering == 0) {
        out << kAlreadyHeld << ": an update would write nothing\n";
    } else {
        const std::string title = "an update would change " + std::to_string(p.changes.blocksDiffering) +
                                  " of the " + std::to_string(floq::kUpperHalfSize / floq::kBlockSize) +
                                  " blocks of 4 KiB in the upper half:";
        PrintChanges(p.changes, title.c_str(), out);
    }
    PrintReleases(p, out);
}

}  // namespace romflash
