// The chipset's SMBus host controller (PCI 0:31.4), its I/O registers at the
// base in its configuration offset 0x20, and the bus behind it.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/core/board.h"
#include "sim/smbus/smbus_device.h"

namespace sim {

class SmbusHostController : public Device, public PortDevice {
public:
    // Host status bits.
    static constexpr uint8_t kHostBusy = 0x01, kInterrupt = 0x02, kDeviceError = 0x04, kBusError = 0x08,
                             kFailed = 0x10, kSmbAlert = 0x20, kInUse = 0x40, kByteDone = 0x80;

    struct Stats {
        uint32_t transactions = 0;  // started by any agent
        uint32_t acknowledged = 0;
        uint32_t notAcknowledged = 0;
        uint32_t busErrors = 0;
        uint32_t lostCompletions = 0;
        // Register writes that reached the controller while a transaction was running.
        uint32_t collisions = 0;
        uint32_t firmwareTransactions = 0;
    };

    const char* Name() const override { return "smbus-host-controller"; }
    void Attach(Board& board) override;
    // The host registers and a transaction still under way (not a firmware hold, a fault's, nor the
    // statistics).
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;

    uint32_t In(uint16_t port, unsigned size) override;
    void Out(uint16_t port, uint32_t value, unsigned size, const KesmoRegisterImage* registers) override;

    // Devices attach themselves at their Attach (after the controller's).
    void AttachDevice(SmbusDevice* device) { devices_.push_back(device); }
    SmbusDevice* FindDevice(uint8_t address) const;

    // The firmware takes the semaphore now and keeps it for `milliseconds`
    // of board time (kForever: never lets go); with `midTransaction` its own
    // transaction keeps the controller busy all that time.
    static constexpr uint32_t kForever = 0xFFFFFFFF;
    void FirmwareHold(uint32_t milliseconds, bool midTransaction);

    bool Decoding() const { return base_ != 0; }
    uint16_t Base() const { return base_; }
    const Stats& Statistics() const { return stats_; }
    // Register contents as they read now, without the side effects of a read.
    uint8_t HostStatus();
    uint8_t AuxControl() const { return auxControl_; }

private:
    enum Offset : uint16_t {
        kStatus = 0, kControl = 2, kCommand = 3, kSlaveAddress = 4, kData0 = 5, kData1 = 6, kBlockData = 7,
        kAuxStatus = 12, kAuxControl = 13
    };
    enum class Outcome : uint8_t { Acknowledged, NotAcknowledged, BusError, Lost };

    void Update();  // applies what board time has brought: completions, the end of a firmware hold
    bool Busy() const { return transactionRunning_ || firmwareBusy_; }
    // The host status as it reads, as of the last Update.
    uint8_t StatusBits() const {
        return static_cast<uint8_t>(status_ | (Busy() ? kHostBusy : 0) | (inUse_ ? kInUse : 0));
    }
    void Start();
    void WriteRegister(uint8_t& reg, uint32_t value);

    Board* board_ = nullptr;
    uint16_t base_ = 0;
    std::vector<SmbusDevice*> devices_;

    uint8_t status_ = 0;  // the sticky bits; busy and in-use are kept apart
    bool inUse_ = false;
    uint8_t control_ = 0, command_ = 0, slaveAddress_ = 0, data0_ = 0, data1_ = 0, auxControl_ = 0;

    bool transactionRunning_ = false;
    uint64_t completionUs_ = 0;
    Outcome outcome_ = Outcome::Acknowledged;
    bool readTransaction_ = false;
    bool wordTransaction_ = false;
    uint16_t readData_ = 0;

    bool firmwareHolding_ = false;
    bool firmwareBusy_ = false;
    uint64_t firmwareUntilUs_ = 0;

    Stats stats_;
};

}  // namespace sim
