#include "sim/profiles.h"

#include <cstring>

namespace sim {
namespace {

constexpr BoardProfile Variant(BoardProfile p, const char* name, const char* description) {
    p.name = name;
    p.description = description;
    return p;
}

constexpr BoardProfile kDefault{"k900b", "VELDOR K900-B NET: unlocked 8P+16E processor, integrated graphics, two PMICs, six fan headers"};

constexpr BoardProfile WithLockedCpu() {
    BoardProfile p = Variant(kDefault, "k900b-locked", "locked processor (no overclocking)");
    p.cpuUnlocked = false;
    return p;
}
constexpr BoardProfile WithoutIgd() {
    BoardProfile p = Variant(kDefault, "k900b-no-igd", "processor without integrated graphics");
    p.integratedGraphics = false;
    return p;
}
constexpr BoardProfile WithoutPmic() {
    BoardProfile p = Variant(kDefault, "k900b-no-pmic", "memory modules without PMIC");
    p.pmicCount = 0;
    return p;
}
constexpr BoardProfile WithoutKopw() {
    BoardProfile p = Variant(kDefault, "k900b-no-kopw", "BIOS without the \"KOPW\" flash buffer object");
    p.dsdtHasKopw = false;
    return p;
}
constexpr BoardProfile WithoutKotr() {
    BoardProfile p = Variant(kDefault, "k900b-no-kotr", "BIOS without the \"KOTR\" mailbox buffer object");
    p.dsdtHasKotr = false;
    return p;
}
constexpr BoardProfile WithoutFirmwareTableService() {
    BoardProfile p = Variant(kDefault, "k900b-no-fwtable", "OS without the firmware-table service");
    p.firmwareTableService = false;
    return p;
}
constexpr BoardProfile WithUnalignedRsdp() {
    BoardProfile p = Variant(kDefault, "k900b-rsdp-unaligned", "RSDP off a 16-byte boundary");
    p.rsdpOffset = 0x10A47;
    return p;
}

constexpr BoardProfile kProfiles[] = {
    kDefault,       WithLockedCpu(), WithoutIgd(), WithoutPmic(), WithoutKopw(), WithoutKotr(),
    WithoutFirmwareTableService(), WithUnalignedRsdp(),
};

}  // namespace

// The span follows table order, default board first, and stays valid for the whole run.
std::span<const BoardProfile> BoardProfiles() { return kProfiles; }

// Matches the whole name, case included, and returns a pointer into the table. An unknown name
// gives null rather than the default board, so the caller decides what to do then.
const BoardProfile* FindBoardProfile(const char* name) {
    // strcmp must not be given a null pointer, so a missing name is answered here as not found.
    if (name == nullptr) return nullptr;
    for (const auto& p : kProfiles)
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

}  // namespace sim
