// The processor's model-specific registers that the tuning items read and
// write: platform information, flex ratio, miscellaneous enables, the turbo
// ratio limits of both core types and the cache ratio limits.
#pragma once
#include <cstdint>
#include <optional>

#include "sim/core/board.h"

namespace sim {

// A register whose reserved bits fault on write, as the processor raises #GP.
class ReservedBitsRegister : public MsrDevice {
public:
    ReservedBitsRegister(MsrFile& file, uint64_t value, uint64_t definedBits)
        : file_(file), value_(value), definedBits_(definedBits) {}
    uint64_t Read(uint32_t) override { return value_; }
    uint64_t& Value() { return value_; }
    void Write(uint32_t, uint64_t value) override {
        if (value & ~definedBits_) {
            file_.RefuseWrite();
            return;
        }
        value_ = value;
    }

private:
    MsrFile& file_;
    uint64_t value_;
    uint64_t definedBits_;
};

class ProcessorRegisters : public Device {
public:
    const char* Name() const override { return "processor-msrs"; }
    void Attach(Board& board) override;
    // The registers the BIOS and the tuning items program (not the fused platform information).
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;

private:
    MsrFile* msrs_ = nullptr;
    std::optional<ReservedBitsRegister> ring_;
};

}  // namespace sim
