#include "hw/smbus.h"

#include <cstring>

#include "hw/hw_status.h"
#include "hw/pci_config.h"
#include "hw/phys_mapping.h"
#include "hw/port_io.h"
#include "hw/tick_delay.h"
#include "platform/trace.h"

namespace hw {
namespace {

// Host controller registers, relative to the I/O base.
constexpr uint16_t kHostStatus = 0;
constexpr uint16_t kHostControl = 2;
constexpr uint16_t kHostCommand = 3;
constexpr uint16_t kTransmitSlaveAddress = 4;
constexpr uint16_t kHostData0 = 5;
constexpr uint16_t kHostData1 = 6;
constexpr uint16_t kAuxControl = 13;

// Host status bits; writing 1 clears a bit.
constexpr uint8_t kStatusHostBusy = 0x01;
constexpr uint8_t kStatusInterrupt = 0x02;  // transaction done
constexpr uint8_t kStatusInUse = 0x40;      // semaphore: a read sets it, writing 1 frees it
constexpr uint8_t kStatusEnded = 0x9E;      // byte done, failed, bus error, device error, interrupt
constexpr uint8_t kStatusErrors = 0x1C;     // failed, bus error, device error
constexpr uint8_t kStatusSettled = 0x1E;
constexpr uint8_t kStatusClearAllButInUse = 0xBF;

constexpr uint8_t kControlStart = 0x40;
constexpr uint8_t kAuxControlCrc = 0x01;

enum class Protocol : uint8_t { ByteData = 0x08, WordData = 0x0C };

constexpr uint32_t kSemaphorePasses = 1000;    // 1 ms apart
constexpr uint32_t kCompletionPasses = 0x6000; // each paced by a read of the delay port
constexpr uint32_t kSettlePasses = 0x3FFF;
constexpr uint16_t kBusDelayPort = 0xED;

// The base register of the SMBus function (bus 0, device 31, function 4,
// offset 0x20), read through a mapping of the whole bus-0 window.
constexpr uint32_t kPciBusWindowSize = 0x100000;
constexpr uint32_t kSmbusBaseRegisterOffset =
    static_cast<uint32_t>(PciConfigAddress(0, 31, 4, 0x20) - kPciConfigWindowBase);
constexpr uint16_t kIoBaseMask = 0xFFF0;

uint16_t SmbusIoBase = 0;

struct Transfer {
    Protocol protocol;
    bool read;
    uint8_t address;
    uint8_t command;
    uint16_t data;  // written for a write, filled for a read
};

// Waits for the semaphore and takes it. False when another agent still
// holds it after every pass and the controller is running its transaction:
// nothing may then be written, or that transaction would be redirected. A
// stale bit on an idle controller is overridden, as the firmware expects.
bool Acquire(uint16_t base) {
    uint8_t status = PortReadByte(base + kHostStatus);  // a clear bit is set (taken) by this read
    for (uint32_t pass = 0; pass < kSemaphorePasses && (status & kStatusInUse) != 0; ++pass) {
        TickDelay(1);
        status = PortReadByte(base + kHostStatus);
    }
    const bool heldElsewhere = (status & kStatusInUse) != 0;
    const uint8_t claim = PortReadByte(base + kHostStatus);
    if (heldElsewhere && (claim & kStatusHostBusy) != 0) return false;
    PortWriteByte(base + kHostStatus, kStatusClearAllButInUse);
    return true;
}

void Release(uint16_t base) {
    const uint8_t aux = PortReadByte(base + kAuxControl);
    PortWriteByte(base + kAuxControl, aux & ~kAuxControlCrc);
    PortWriteByte(base + kHostStatus, kStatusInUse);
}

uint32_t RunTransaction(uint16_t base, Transfer& t) {
    if (!Acquire(base)) return HW_STATUS_DEVICE_ERROR;
    PortWriteByte(base + kHostCommand, t.command);
    PortWriteByte(base + kTransmitSlaveAddress, static_cast<uint8_t>(t.address << 1 | (t.read ? 1 : 0)));
    if (!t.read) {
        PortWriteByte(base + kHostData0, t.data & 0xFF);
        if (t.protocol == Protocol::WordData) PortWriteByte(base + kHostData1, t.data >> 8);
    }
    const uint8_t protocol = static_cast<uint8_t>(t.protocol);
    PortWriteByte(base + kHostControl, protocol);
    PortWriteByte(base + kHostControl, protocol | kControlStart);

    uint8_t status = 0;
    for (uint32_t pass = 0; pass < kCompletionPasses; ++pass) {
        PortReadByte(kBusDelayPort);
        status = PortReadByte(base + kHostStatus);
        if ((status & kStatusEnded) != 0) break;
    }
    const bool done = (status & kStatusInterrupt) != 0 && (status & kStatusErrors) == 0;
    if (done && t.read) {
        t.data = PortReadByte(base + kHostData0);
        if (t.protocol == Protocol::WordData) t.data |= uint16_t{PortReadByte(base + kHostData1)} << 8;
    }

    for (uint32_t pass = 0; pass < kSettlePasses; ++pass)
        if ((PortReadByte(base + kHostStatus) & kStatusSettled) != 0) break;
    PortWriteByte(base + kHostStatus, kStatusClearAllButInUse);
    Release(base);
    return done ? HW_STATUS_SUCCESS : HW_STATUS_DEVICE_ERROR;
}

// One transaction on the controller, finding it first while its base is
// unknown. Without a controller no port is touched.
uint32_t Transact(Transfer& t) {
    if (SmbusIoBase == 0) FindSmbusBase();
    if (SmbusIoBase == 0) return HW_STATUS_DEVICE_ERROR;
    return RunTransaction(SmbusIoBase, t);
}

uint32_t Read(Protocol protocol, uint8_t address, uint8_t command, uint16_t& data) {
    Transfer t{protocol, true, address, command, 0};
    const uint32_t status = Transact(t);
    data = status == HW_STATUS_SUCCESS ? t.data : 0;
    return status;
}

uint32_t Write(Protocol protocol, uint8_t address, uint8_t command, uint16_t data) {
    Transfer t{protocol, false, address, command, data};
    return Transact(t);
}

}  // namespace

uint16_t FindSmbusBase() {
    uint16_t raw = 0;
    {
        PhysMapping window(kPciConfigWindowBase, kPciBusWindowSize);
        if (!window) return 0;
        std::memcpy(&raw, window.Bytes() + kSmbusBaseRegisterOffset, sizeof raw);
    }
    // An absent function reads all ones; a base of 0 was never assigned.
    const uint16_t base = raw == 0xFFFF ? 0 : raw & kIoBaseMask;
    if (base != 0) SmbusIoBase = base;
    return base;
}

void ForgetSmbusBase() { SmbusIoBase = 0; }

uint8_t SmbusReadByte(uint8_t address, uint8_t command) {
    uint8_t data = 0;
    SmbusReadByte(address, command, &data);
    return data;
}

uint16_t SmbusReadWord(uint8_t address, uint8_t command) {
    uint16_t data = 0;
    SmbusReadWord(address, command, &data);
    return data;
}

uint32_t SmbusReadByte(uint8_t address, uint8_t command, uint8_t* data) {
    uint16_t word = 0;
    const uint32_t status = Read(Protocol::ByteData, address, command, word);
    if (data) *data = static_cast<uint8_t>(word);
    return status;
}

uint32_t SmbusReadWord(uint8_t address, uint8_t command, uint16_t* data) {
    uint16_t word = 0;
    const uint32_t status = Read(Protocol::WordData, address, command, word);
    if (data) *data = word;
    return status;
}

uint32_t SmbusWriteByte(uint8_t address, uint8_t command, uint8_t data) {
    return Write(Protocol::ByteData, address, command, data);
}

uint32_t SmbusWriteWord(uint8_t address, uint8_t command, uint16_t data) {
    return Write(Protocol::WordData, address, command, data);
}

uint32_t SmbusUpdateByte(uint8_t address, uint8_t command, uint8_t clear, uint8_t set, const char* traceBeforeWrite,
                         uint32_t traceArgument) {
    uint8_t value = 0;
    const uint32_t status = SmbusReadByte(address, command, &value);
    if (status != HW_STATUS_SUCCESS) return status;
    value = static_cast<uint8_t>((value & ~clear) | set);
    if (traceBeforeWrite != nullptr) Trace(traceBeforeWrite, traceArgument, value);
    return SmbusWriteByte(address, command, value);
}

uint32_t SmbusUpdateWord(uint8_t address, uint8_t command, uint16_t clear, uint16_t set) {
    uint16_t value = 0;
    const uint32_t status = SmbusReadWord(address, command, &value);
    if (status != HW_STATUS_SUCCESS) return status;
    return SmbusWriteWord(address, command, static_cast<uint16_t>((value & ~clear) | set));
}

}  // namespace hw
