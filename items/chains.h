// The item table of each group, one per file, and the one list of them. A
// group's chain is the table its file returns; the order in which the chains
// run is in chains.cpp.
#pragma once
#include <span>

#include "model/chain.h"

namespace plugin {

ItemChain SystemInfoChain();      // 0x00
ItemChain CpuTuningChain();       // 0x03
ItemChain FanControlChain();      // 0x04
ItemChain HardwareMonitorChain(); // 0x06
ItemChain OcProfileChain();       // 0x09
ItemChain PowerPlatformChain();   // 0x0B
ItemChain VrmChain();             // 0x0E
ItemChain BootChain();            // 0x10
ItemChain WatchdogChain();        // 0x11
ItemChain LightingChain();        // 0x13

// How many rows each group's table offers to the host. Each table checks its
// own count at compile time, and the entry points are made for the total
// (plugin/entry_points.h): an offered row added to a table is one count
// raised here, never an item the host silently does not get.
struct OfferedRowCounts {
    uint32_t systemInfo, cpuTuning, fanControl, hardwareMonitor, ocProfile, powerPlatform, vrm, boot, watchdog,
        lighting;
    constexpr uint32_t Total() const {
        return systemInfo + cpuTuning + fanControl + hardwareMonitor + ocProfile + powerPlatform + vrm + boot +
               watchdog + lighting;
    }
};
inline constexpr OfferedRowCounts kOfferedRows{
    .systemInfo = 6, .cpuTuning = 34, .fanControl = 22, .hardwareMonitor = 18, .ocProfile = 3, .powerPlatform = 24,
    .vrm = 12, .boot = 4, .watchdog = 2, .lighting = 3};

// A group's table.
using ChainSource = ItemChain (*)();

// The twelve chains of the plug-in, in the order they run; places without a
// group hold an empty chain. The one list: the library runs it, lookups and
// the tables' self-check walk it.
std::span<const ChainSource> ChainOrder();

}  // namespace plugin
