// The board's devices, built in one place in the order they attach. A device
// that works with another is handed it by reference when it is built; the
// control API reaches each device through its member here.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/chipset/apm_control_port.h"
#include "sim/chipset/cmos.h"
#include "sim/chipset/debug_port_e0.h"
#include "sim/chipset/memory_map_device.h"
#include "sim/chipset/pch_gpio_pads.h"
#include "sim/chipset/pci_config_devices.h"
#include "sim/chipset/pm1_event_block.h"
#include "sim/chipset/post_code_port.h"
#include "sim/core/device.h"
#include "sim/cpu/cpuid_leaves.h"
#include "sim/cpu/graphics_ratio_registers.h"
#include "sim/cpu/msr_file_registers.h"
#include "sim/cpu/oc_mailbox.h"
#include "sim/cpu/package_power_msrs.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/firmware/bios_variable_service.h"
#include "sim/firmware/flash_buffer_records.h"
#include "sim/firmware/flash_service.h"
#include "sim/firmware/global_lock_firmware.h"
#include "sim/firmware/secure_flash_service.h"
#include "sim/firmware/uefi_variables.h"
#include "sim/firmware/variable_mailbox.h"
#include "sim/flash/flash_chip.h"
#include "sim/smbus/smbus_aux_regulators.h"
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_input_rail_regulator.h"
#include "sim/smbus/smbus_pmics.h"
#include "sim/smbus/smbus_vr_controller.h"
#include "sim/superio/fan_controllers.h"
#include "sim/superio/monitor_window.h"
#include "sim/superio/super_io.h"

namespace sim {

class Machine {
public:
    static constexpr size_t kDevices = 30;

    Machine() = default;
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Attaches every device to the board in the order below, the order in which they claim their
    // ports, memory regions, MSRs and SMI commands and fill in memory.
    void Attach(Board& board);
    // Every device in attach order (the order of the sections of a state file).
    const std::array<Device*, kDevices>& All() const { return devices_; }
    // The diagnostic port latch on that port, or null.
    PortLatch* PortLatchAt(uint16_t port);

    // Built, then attached, in this order. A device handed a peer built further down only keeps the
    // reference until the board runs.
    MemoryMap memoryMap;
    ApmControlPort apmControl;
    Cmos cmos{flashChip};  // writes nothing while the flash chip is without power
    DebugPortE0 debugPort;
    PostCodePort postCodes;
    CpuidLeaves cpuid;
    ProcessorRegisters processorMsrs;
    OcMailbox ocMailbox;
    PackagePowerRegisters packagePower;
    FlashBufferRecords flashBufferRecords;
    PciConfigDevices pciConfig;
    Pm1EventBlockDevice pm1EventBlock;
    GraphicsRatioRegisters graphicsRatios;
    AcpiTablesDevice acpiTables;
    FlashChip flashChip;
    GlobalLockFirmwareDevice globalLock{pm1EventBlock};  // rings and reads of the event block reach it
    UefiVariableStoreDevice variables;
    BiosVariableService biosVariables{variables};
    FlashService flashService{flashChip};
    SmbusHostController smbus;
    SecureFlashService secureFlash;
    AuxRegulators auxRegulators{smbus};  // the bus devices join the controller as they attach
    InputRailRegulator inputRail{smbus};
    MemoryModulePmics pmics{smbus};
    VrController vrController{smbus, ocMailbox, packagePower};  // SVID requests; the package's load
    SuperIo superIo;
    VariableMailbox variableMailbox{variables};
    PchGpioPads pchGpio;
    FanControllers fans{superIo, pchGpio, monitor};  // the sense pads follow the drive-mode pins
    // Tachometer counts come from the fans; the pins sense the rails the regulators drive.
    MonitorWindow monitor{fans,
                          {{{&vrController, VrController::kCoreOutput},
                            {},
                            {},
                            {},
                            {&auxRegulators, AuxRegulators::kMemoryControllerOutput},
                            {&ocMailbox, oc::kSystemAgentDomain}}}};

private:
    std::array<Device*, kDevices> devices_{
        &memoryMap,   &apmControl,   &cmos,          &debugPort,       &postCodes,    &cpuid,
        &processorMsrs, &ocMailbox,  &packagePower,  &flashBufferRecords, &pciConfig, &pm1EventBlock,
        &graphicsRatios, &acpiTables, &flashChip,    &globalLock,      &variables,    &biosVariables,
        &flashService, &smbus,       &secureFlash,   &auxRegulators,   &inputRail,    &pmics,
        &vrController, &superIo,     &variableMailbox, &pchGpio,       &fans,         &monitor};
};

}  // namespace sim
