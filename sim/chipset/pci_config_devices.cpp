// The configuration headers of the bus-0 functions the libraries read: the
// host bridge (graphics control and device enables), the integrated graphics
// device when the processor has one. (The SMBus function writes its own.)
#include "sim/chipset/pci_config_devices.h"

#include "sim/core/board.h"
#include "sim/chipset/chipset_layout.h"
#include "sim/chipset/memory_map.h"

namespace sim {
void PciConfigDevices::Attach(Board& board) {
    memory_ = &board.Memory();
    const bool igd = board.Profile().integratedGraphics;

    // 0:0.0 host bridge
    Header(0, 0, 0x0600, 0xA700);
    // Graphics control: 64 MiB stolen memory, 8 MiB GTT; bit 1 disables the VGA function.
    Put32(0, 0, 0x50, igd && board.Profile().integratedGraphicsVga ? 0x000001C0 : 0x000001C2);
    // Device enables: bit 0 host bridge, bit 3 PEG 0:1.0, bit 4 integrated graphics, bit 15 0:8.0.
    Put32(0, 0, 0x54, igd ? 0x00008019 : 0x00008009);

    // 0:2.0 integrated graphics: absent (reads all ones) without it.
    if (igd) Header(2, 0, 0x0300, 0xA780);
}

void PciConfigDevices::Put32(uint32_t device, uint32_t function, uint32_t offset, uint32_t value) {
    memory_->Write(kPcieWindowBase + chipset::PciFunctionOffset(device, function) + offset, &value, 4);
}

void PciConfigDevices::Header(uint32_t device, uint32_t function, uint32_t classCode, uint16_t deviceId) {
    // A present function: clear the all-ones space, then the identification words.
    static const uint8_t kZero[0x100] = {};
    memory_->Write(kPcieWindowBase + chipset::PciFunctionOffset(device, function), kZero, sizeof kZero);
    Put32(device, function, 0x00, uint32_t{deviceId} << 16 | chipset::kChipsetVendorId);
    Put32(device, function, 0x04, 0x00100007);  // I/O, memory and bus master; capability list
    Put32(device, function, 0x08, uint32_t{classCode} << 16 | 0x01);
}

}  // namespace sim
