/*
 * Builds a table of named board descriptions at compile time and looks rows up by name. The first
 * row is the plain default board. The others start as a copy of it and get their own name,
 * description and one or a few changed fields, so a default altered in the header reaches each row
 * that does not override that field. The lookups hand out views into this one constant table and
 * copy nothing, so what they return stays valid for the whole run.
 */
#include "sim/core/profiles.h"

#include <cstring>

namespace sim {
namespace {

// Only the name and the description are given here; the remaining fields take the member
// initializers in the header. The name has to be kDefaultBoard itself, not a second literal with
// the same text, because the static_assert below compares addresses.
constexpr BoardProfile kDefault{kDefaultBoard, "VELDOR K900-B NET: unlocked 8P+16E processor, integrated graphics, two PMICs, six fan headers"};

// The default board with one fact changed.
template <class T>
constexpr BoardProfile Variant(const char* name, const char* description, T BoardProfile::*field, T value) {
    // The copy brings the default's name and description along, so both have to be replaced, or
    // the row would be found under the default's name.
    BoardProfile p = kDefault;
    p.name = name;
    p.description = description;
    // T is deduced from the field and from the value, and the two must agree exactly. That is why
    // rows spell out uint8_t{40} or 3u: a plain 3 would deduce int against a uint32_t field and
    // not compile.
    p.*field = value;
    return p;
}

// Changes two facts, which Variant alone cannot do: it locks the processor through Variant, then
// sets the TDP on the result. The 65 W row thus differs from "k900b-locked", which keeps the
// default 125 W.
constexpr BoardProfile LockedProcessor(const char* name, const char* description, uint32_t tdpW) {
    BoardProfile p = Variant(name, description, &BoardProfile::cpuUnlocked, false);
    p.packageTdpW = tdpW;
    return p;
}

// The default board with the lighting bytes of "SetupLedData" as given.
constexpr BoardProfile Lighting(const char* name, const char* description, uint8_t wdl, uint8_t s0Code,
                                uint8_t s5Code) {
    BoardProfile p = kDefault;
    p.name = name;
    p.description = description;
    // The three bytes share one type, so swapped arguments would still compile. The order is WDL,
    // S0, S5: "k900b-led-crossed" passes 1, 3, 2, which is WDL 1, S0 off with its companion on,
    // and S5 on with its companion off.
    p.ledWdl = wdl;
    p.ledS0Code = s0Code;
    p.ledS5Code = s5Code;
    return p;
}

// Names must be unique, since a search stops at the first match and a later duplicate could not be
// reached. Some values are worked out from the fields' meaning: PMIC slots 0x0A has bits 1 and 3
// set, giving 0x48 + 1 = 0x49 and 0x48 + 3 = 0x4B; a tick count of 0xFFFFFFF0 is 16 short of
// wrapping to 0.
constexpr BoardProfile kProfiles[] = {
    kDefault,
    Variant("k900b-locked", "locked processor (no overclocking)", &BoardProfile::cpuUnlocked, false),
    Variant("k900b-no-igd", "processor without integrated graphics", &BoardProfile::integratedGraphics, false),
    // processor and overclocking mailbox
    Variant("k900b-turbo-disengaged", "turbo disengaged by the BIOS", &BoardProfile::turboDisengaged, true),
    Variant("k900b-no-cpuid-turbo", "processor whose CPUID reports no turbo", &BoardProfile::cpuidTurbo, false),
    Variant("k900b-flex-ratio", "flex ratio 40 programmed", &BoardProfile::flexRatio, uint8_t{40}),
    Variant("k900b-no-ring-oc", "processor without cache ratio overclocking", &BoardProfile::ringRatioOc, false),
    Variant("k900b-no-ecores", "processor without efficient cores", &BoardProfile::efficientCores, 0u),
    Variant("k900b-igd-vga-off", "integrated graphics present, its VGA function disabled",
            &BoardProfile::integratedGraphicsVga, false),
    Variant("k900b-mailbox-busy", "overclocking mailbox stuck busy", &BoardProfile::mailboxStuckBusy, true),
    Variant("k900b-mailbox-rejects", "overclocking mailbox rejecting every command", &BoardProfile::mailboxRejects,
            true),
    // package power
    LockedProcessor("k900b-locked-65w", "locked 65 W processor", 65),
    Variant("k900b-cpu-gen3", "processor generation the board has no power table for", &BoardProfile::cpuGeneration, 3u),
    Variant("k900b-power-unit-0", "power unit field 0", &BoardProfile::raplPowerUnit, uint8_t{0}),
    Variant("k900b-power-unit-8", "power unit field 8", &BoardProfile::raplPowerUnit, uint8_t{8}),
    Variant("k900b-energy-stuck", "package energy counter stuck at 0", &BoardProfile::energyCounterStuck, true),
    Variant("k900b-limits-locked", "package power limits locked by the BIOS", &BoardProfile::packageLimitsLocked,
            true),
    Variant("k900b-no-restore-limits", "BIOS restore power limits unset", &BoardProfile::biosRestoreLimits, false),
    Variant("k900b-power-saving", "\"PowerSavingMode\" set at load", &BoardProfile::powerSavingModeAtLoad, true),
    Variant("k900b-no-pmic", "memory modules without PMIC", &BoardProfile::pmicSlots, uint8_t{0}),
    Variant("k900b-pmic-49-4b", "PMICs at 0x49 and 0x4B only", &BoardProfile::pmicSlots, uint8_t{0x0A}),
    Variant("k900b-no-smbus", "SMBus function disabled (its configuration space reads all ones)",
            &BoardProfile::smbusFunction, false),
    Variant("k900b-smbus-base0", "SMBus function without an I/O base", &BoardProfile::smbusIoBase, uint16_t{0}),
    Variant("k900b-no-vr", "CPU voltage regulator controller not answering", &BoardProfile::vrController, false),
    Variant("k900b-vr-fixed", "CPU voltage regulator controller configured for fixed-voltage programming",
            &BoardProfile::vrFixedVoltage, true),
    Variant("k900b-no-kopw", "BIOS without the \"KOPW\" flash buffer object", &BoardProfile::dsdtHasKopw, false),
    Variant("k900b-no-kotr", "BIOS without the \"KOTR\" mailbox buffer object", &BoardProfile::dsdtHasKotr, false),
    Variant("k900b-no-fwtable", "OS without the firmware-table service", &BoardProfile::firmwareTableService, false),
    Variant("k900b-rsdp-unaligned", "RSDP off a 16-byte boundary", &BoardProfile::rsdpOffset, 0x10A47u),
    // fans and the monitor
    Variant("k900b-no-chassis-fans", "no fans on chassis headers 1 and 2 (the BIOS marks them absent)",
            &BoardProfile::chassisFansPresent, false),
    Variant("k900b-cpu-limit-90", "CPU temperature limit 90 degrees C", &BoardProfile::cpuTempMaxLimit, uint8_t{90}),
    Variant("k900b-fan-low-limits", "every fan header's speed low limit at 400 rpm (code 3)",
            &BoardProfile::fanLowLimitCode, uint8_t{3}),
    Variant("k900b-no-hwm-status", "BIOS without \"QuorHwmDeviceStatus\"", &BoardProfile::hwmDeviceStatus, false),
    Variant("k900b-tick-wrap", "the OS's tick count wraps 16 ms after the board's clock starts",
            &BoardProfile::tickCountAtStart, uint32_t{0xFFFFFFF0}),
    Variant("k900b-short-sleeps", "an OS whose Sleep ends 0.7 ms early (a 1 ms sleep lasts 0.3 ms)",
            &BoardProfile::sleepShortfallUs, uint32_t{700}),
    Lighting("k900b-led-wdl-off", "lighting: GLIM WDL 0, S0 switch on with companion off, S5 off with companion on",
             0, 2, 3),
    Lighting("k900b-led-off", "lighting: both switches off (GLIM WDL 1)", 1, 1, 1),
    Lighting("k900b-led-unset", "lighting bytes never set (0xFF)", 0xFF, 0xFF, 0xFF),
    Lighting("k900b-led-crossed", "lighting: S0 switch off with companion on, S5 on with companion off (GLIM WDL 1)",
             1, 3, 2),
    Lighting("k900b-led-wdl-off-on", "lighting: GLIM WDL 0, S0 switch on with companion on, S5 off with companion off",
             0, 0, 1),
};

}  // namespace

// Compares pointers, not text, which works in a constant expression because the first row's name
// was copied from kDefaultBoard. DefaultBoardProfile relies on this order, so a row put ahead of
// kDefault stops the build.
static_assert(kProfiles[0].name == kDefaultBoard, "the default board leads the table");

std::span<const BoardProfile> BoardProfiles() { return kProfiles; }

const BoardProfile& DefaultBoardProfile() { return kProfiles[0]; }

// The match is exact and case-sensitive. An unknown name gives nullptr rather than the default
// board, so the caller decides what to do then.
const BoardProfile* FindBoardProfile(const char* name) {
    // strcmp must not be given a null pointer, so a null name counts as not found.
    if (name == nullptr) return nullptr;
    for (const auto& p : kProfiles)
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

}  // namespace sim
