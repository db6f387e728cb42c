// The BIOS fills in the "KOPW" and "KOTR" records at boot, on boards whose
// DSDT announces them.
#pragma once
#include "sim/core/board.h"

namespace sim {

class FlashBufferRecords : public Device {
public:
    const char* Name() const override { return "flash-buffer-records"; }
    void Attach(Board& board) override;
};

}  // namespace sim
