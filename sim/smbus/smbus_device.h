// A device on the board's SMBus, as the host controller sees it: it
// acknowledges its address or not, and answers the byte and word protocols.
// Most devices are a register file; the regulators and PMICs derive from
// SmbusRegisterFile and react to writes of their own registers.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace sim {

class StateFields;

class SmbusDevice {
public:
    explicit SmbusDevice(uint8_t address) : address_(address) {}
    virtual ~SmbusDevice() = default;
    uint8_t Address() const { return address_; }

    // Each returns false when the device does not acknowledge.
    virtual bool ReadByte(uint8_t command, uint8_t& data) = 0;
    virtual bool WriteByte(uint8_t command, uint8_t data) = 0;
    virtual bool ReadWord(uint8_t command, uint16_t& data) = 0;
    virtual bool WriteWord(uint8_t command, uint16_t data) = 0;

    // Backdoor access for the control API (no bus traffic, no side effects).
    virtual uint16_t Peek(uint8_t reg) const = 0;
    virtual void Poke(uint8_t reg, uint16_t value) = 0;

private:
    uint8_t address_;
};

struct SmbusRegisterInit {
    uint8_t reg;
    uint16_t value;
};

// 256 registers. With Layout::Bytes they are 8 bits wide and a word access
// covers register n (low byte) and n + 1 (high byte), as byte-register
// devices auto-increment. With Layout::Words every register is 16 bits wide
// (a command-code device): a byte read gives the low byte and a byte write
// replaces the low byte.
class SmbusRegisterFile : public SmbusDevice {
public:
    enum class Layout { Bytes, Words };

    SmbusRegisterFile(uint8_t address, Layout layout, std::span<const SmbusRegisterInit> powerOn = {})
        : SmbusDevice(address), layout_(layout) {
        for (const auto& r : powerOn) regs_[r.reg] = Mask(r.value);
    }

    bool ReadByte(uint8_t command, uint8_t& data) override {
        data = static_cast<uint8_t>(regs_[command]);
        return true;
    }
    bool WriteByte(uint8_t command, uint8_t data) override {
        regs_[command] = layout_ == Layout::Bytes ? data : static_cast<uint16_t>((regs_[command] & 0xFF00) | data);
        Written(command);
        return true;
    }
    bool ReadWord(uint8_t command, uint16_t& data) override {
        data = layout_ == Layout::Words ? regs_[command]
                                        : static_cast<uint16_t>(regs_[command] | regs_[Next(command)] << 8);
        return true;
    }
    bool WriteWord(uint8_t command, uint16_t data) override {
        if (layout_ == Layout::Words) {
            regs_[command] = data;
            Written(command);
            return true;
        }
        regs_[command] = data & 0xFF;
        Written(command);
        regs_[Next(command)] = data >> 8;
        Written(Next(command));
        return true;
    }

    uint16_t Peek(uint8_t reg) const override { return regs_[reg]; }
    void Poke(uint8_t reg, uint16_t value) override { regs_[reg] = Mask(value); }
    // Every register, for a live section of the state file.
    void RegisterFields(StateFields& fields);

protected:
    // Called after the bus wrote a register; devices with behaviour override it.
    virtual void Written(uint8_t) {}
    uint16_t& Register(uint8_t reg) { return regs_[reg]; }

private:
    static uint8_t Next(uint8_t reg) { return static_cast<uint8_t>(reg + 1); }
    uint16_t Mask(uint16_t v) const { return layout_ == Layout::Bytes ? v & 0xFF : v; }

    Layout layout_;
    std::array<uint16_t, 256> regs_{};
};

}  // namespace sim
