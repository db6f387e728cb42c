// The BIOS's field service for UEFI variables: SMI command 0x90 on the APM
// port serves the request block at the start of the "RAMB" buffer.
#pragma once
#include "sim/core/board.h"
#include "sim/firmware/uefi_variables.h"

namespace sim {

class BiosVariableService : public Device {
public:
    explicit BiosVariableService(UefiVariableStore& variables) : variables_(variables) {}
    const char* Name() const override { return "bios-variable-service"; }
    void Attach(Board& board) override;

private:
    void Serve();

    Board* board_ = nullptr;
    UefiVariableStore& variables_;
};

}  // namespace sim
