// The configuration headers of the bus-0 functions the libraries read: the
// host bridge (graphics control and device enables), the integrated graphics
// device when the processor has one. (The SMBus function writes its own.)
#pragma once
#include "sim/core/board.h"

namespace sim {

class PciConfigDevices : public Device {
public:
    const char* Name() const override { return "pci-config"; }
    void Attach(Board& board) override;

private:
    void Put32(uint32_t device, uint32_t function, uint32_t offset, uint32_t value);
    void Header(uint32_t device, uint32_t function, uint32_t classCode, uint16_t deviceId);

    PhysMemory* memory_ = nullptr;
};

}  // namespace sim
