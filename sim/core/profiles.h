// Named boards: the default K900-B and variants for the branches the
// libraries take on other hardware or firmware.
#pragma once
#include <cstdint>
#include <span>

#include "sim/chipset/chipset_layout.h"

namespace sim {

struct BoardProfile {
    const char* name;
    const char* description;
    // processor
    bool cpuUnlocked = true;           // overclocking bins 7 and programmable turbo ratio limits
    uint32_t performanceCores = 8;
    uint32_t efficientCores = 16;
    bool integratedGraphics = true;
    bool integratedGraphicsVga = true;  // false: the graphics device is there, its VGA function disabled
    bool turboDisengaged = false;      // MSR 0x1A0 bit 38
    bool cpuidTurbo = true;            // CPUID leaf 6 EAX bit 1
    uint8_t flexRatio = 0;             // MSR 0x194 bits 15:8
    bool ringRatioOc = true;           // cache-domain ratio overclocking capability
    bool mailboxStuckBusy = false;     // the overclocking mailbox never clears its run/busy bit
    bool mailboxRejects = false;       // the overclocking mailbox answers every command with "locked"
    // package power (running-average power limit registers and the BIOS's power fields)
    uint32_t packageTdpW = 125;
    uint32_t packageMinimumW = 50;
    uint32_t packageMaximumW = 0;      // 0: the processor names no maximum
    uint32_t packagePowerMw = 45000;   // what the package draws
    uint8_t raplPowerUnit = 3;         // power in 1/8 W
    uint8_t raplEnergyUnit = 14;       // energy in 1/16384 J
    bool energyCounterStuck = false;   // the energy counter always reads 0
    bool packageLimitsLocked = false;  // the BIOS set the power limit register's lock bit
    uint32_t cpuGeneration = 1;        // as the BIOS records it for the OS tools
    bool biosRestoreLimits = true;     // false: the BIOS left CtdpPowerLimit1/2 at 0
    bool powerSavingModeAtLoad = false;
    // SMBus and the devices on it
    bool smbusFunction = true;        // PCI 0:31.4 present (else its configuration space reads all ones)
    uint16_t smbusIoBase = chipset::kSmbusIoBase; // the I/O base the BIOS assigned it (0: none)
    uint8_t pmicSlots = 0x03;         // bit n: a memory module whose PMIC answers at 0x48 + n
    bool vrController = true;         // the CPU voltage regulator controller answers at 0x20
    bool vrFixedVoltage = false;      // its outputs configured for fixed-voltage (not offset) programming
    // fans and the monitor
    uint32_t fanHeaders = 6;
    bool chassisFansPresent = true;   // fans on chassis headers 1 and 2 (absent: no fan, marked in the BIOS)
    bool hwmDeviceStatus = true;      // the BIOS keeps "QuorHwmDeviceStatus"
    uint8_t fanLowLimitCode = 0;      // 0: the BIOS defaults; n: every header's speed low limit set to n
    uint8_t cpuTempMaxLimit = 75;     // "CpuTempMaxLimit", degrees C
    // firmware
    bool firmwareTableService = true;  // the OS offers GetSystemFirmwareTable
    bool dsdtHasKopw = true;           // the BIOS announces its flash buffers
    bool dsdtHasKotr = true;           // the BIOS announces its variable mailbox buffers
    uint32_t rsdpOffset = 0x10A40;     // offset of "RSD PTR" within the 0xE0000 window
    // lighting: the bytes of "SetupLedData" as the board left them
    uint8_t ledWdl = 1;     // "GLIM WDL": 1 freezes the S0 lighting switch
    uint8_t ledS0Code = 0;  // lighting code of the S0 switch: 0 on/companion on, 1 off/off,
    uint8_t ledS5Code = 0;  // 2 on/off, 3 off/on; 0xFF never set
    // the operating system around the board
    uint32_t tickCountAtStart = 0;  // GetTickCount when the board's clock starts; it counts up and wraps
    uint32_t sleepShortfallUs = 0;  // every Sleep ends this much early, one shorter than that at once
};

// The board a run gets unless it names another: the first row of the table.
inline constexpr const char* kDefaultBoard = "k900b";

std::span<const BoardProfile> BoardProfiles();
const BoardProfile* FindBoardProfile(const char* name);
const BoardProfile& DefaultBoardProfile();

}  // namespace sim
