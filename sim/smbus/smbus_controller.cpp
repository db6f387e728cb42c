// The SMBus host controller: a state machine on its I/O registers.
// Status bits are sticky and cleared by writing 1; reading the status sets
// the in-use semaphore bit (after returning its old value) and writing 1 to
// it frees it; host busy is set from start until the transaction ends, which
// takes the bus time of its protocol on the board's clock. A device that
// does not acknowledge its address ends the transaction with device error.
#include "sim/smbus/smbus_controller.h"

#include "sim/chipset/chipset_layout.h"
#include "sim/core/cost_model.h"
#include "sim/chipset/memory_map.h"
#include "sim/core/received_log.h"

namespace sim {
namespace {

constexpr uint8_t kControlStart = 0x40;
constexpr uint8_t kControlKill = 0x02;
constexpr uint8_t kProtocolMask = 0x1C;
constexpr uint8_t kProtocolByteData = 0x08;
constexpr uint8_t kProtocolWordData = 0x0C;
constexpr uint8_t kStickyBits = 0xBE;  // every status bit but host busy and in-use
constexpr uint16_t kIoSize = 0x20;
constexpr uint64_t kFunctionOffset = chipset::PciFunctionOffset(31, 4);

}  // namespace

void SmbusHostController::Attach(Board& board) {
    board_ = &board;
    const BoardProfile& profile = board.Profile();
    if (!profile.smbusFunction) return;  // disabled by strap: its configuration space reads all ones

    // Configuration header of the function.
    static const uint8_t kZero[0x100] = {};
    PhysMemory& m = board.Memory();
    const uint64_t header = kPcieWindowBase + kFunctionOffset;
    m.Write(header, kZero, sizeof kZero);
    const uint32_t words[][2] = {
        {0x00, 0x7A23u << 16 | chipset::kChipsetVendorId},
        {0x04, 0x00000001},                   // I/O space decoding
        {0x08, 0x0C0500u << 8 | 0x01},        // serial bus controller, SMBus
        {0x20, profile.smbusIoBase | 0x1u},   // I/O base with its I/O-space indicator
        {0x40, 0x00000001},                   // host configuration: controller enabled
    };
    for (const auto& w : words) m.Write(header + w[0], &w[1], 4);

    base_ = profile.smbusIoBase;
    if (base_ != 0) board.Ports().Attach(base_, static_cast<uint16_t>(base_ + kIoSize - 1), this);
}

SmbusDevice* SmbusHostController::FindDevice(uint8_t address) const {
    for (SmbusDevice* d : devices_)
        if (d->Address() == address) return d;
    return nullptr;
}

void SmbusHostController::FirmwareHold(uint32_t milliseconds, bool midTransaction) {
    Update();
    inUse_ = true;
    firmwareHolding_ = true;
    firmwareBusy_ = midTransaction;
    firmwareUntilUs_ = milliseconds == kForever ? UINT64_MAX : board_->NowUs() + uint64_t{milliseconds} * 1000;
    if (midTransaction) {
        ++stats_.transactions;
        ++stats_.firmwareTransactions;
    }
}

void SmbusHostController::Update() {
    const uint64_t now = board_->NowUs();
    if (transactionRunning_ && now >= completionUs_) {
        transactionRunning_ = false;
        switch (outcome_) {
        case Outcome::Acknowledged:
            if (readTransaction_) {
                data0_ = static_cast<uint8_t>(readData_);
                if (wordTransaction_) data1_ = static_cast<uint8_t>(readData_ >> 8);
            }
            status_ |= kInterrupt;
            break;
        case Outcome::NotAcknowledged: status_ |= kDeviceError; break;
        case Outcome::BusError: status_ |= kBusError; break;
        case Outcome::Lost: break;  // the controller goes idle and reports nothing
        }
    }
    if (firmwareHolding_ && now >= firmwareUntilUs_) {
        // The firmware's transaction ends; it clears what it caused and frees the semaphore.
        firmwareHolding_ = false;
        firmwareBusy_ = false;
        inUse_ = false;
    }
}

uint8_t SmbusHostController::HostStatus() {
    Update();
    return StatusBits();
}

uint32_t SmbusHostController::In(uint16_t port, unsigned) {
    Update();
    switch (port - base_) {
    case kStatus: {
        const uint8_t value = StatusBits();
        inUse_ = true;
        return value;
    }
    case kControl: return control_ & ~kControlStart;
    case kCommand: return command_;
    case kSlaveAddress: return slaveAddress_;
    case kData0: return data0_;
    case kData1: return data1_;
    case kAuxControl: return auxControl_;
    case kAuxStatus: return 0;
    case kBlockData: return 0;
    default: return 0xFF;
    }
}

void SmbusHostController::WriteRegister(uint8_t& reg, uint32_t value) {
    if (Busy()) ++stats_.collisions;  // lands in another transaction's registers
    reg = static_cast<uint8_t>(value);
}

void SmbusHostController::Out(uint16_t port, uint32_t value, unsigned, const KesmoRegisterImage*) {
    Update();
    switch (port - base_) {
    case kStatus:
        status_ &= static_cast<uint8_t>(~(value & kStickyBits));
        if (value & kInUse) inUse_ = false;
        break;
    case kControl:
        if ((value & kControlKill) != 0 && transactionRunning_) {
            transactionRunning_ = false;
            status_ |= kFailed;
        }
        WriteRegister(control_, value & ~kControlStart);
        if ((value & kControlStart) != 0) Start();
        break;
    case kCommand: WriteRegister(command_, value); break;
    case kSlaveAddress: WriteRegister(slaveAddress_, value); break;
    case kData0: WriteRegister(data0_, value); break;
    case kData1: WriteRegister(data1_, value); break;
    case kAuxControl: auxControl_ = static_cast<uint8_t>(value & 0x03); break;
    default: break;
    }
}

void SmbusHostController::Start() {
    if (Busy()) return;  // a start while busy is ignored (and was counted as a collision)
    const uint8_t protocol = control_ & kProtocolMask;
    if (protocol != kProtocolByteData && protocol != kProtocolWordData) {
        status_ |= kDeviceError;  // a protocol this board's firmware never uses: refused as illegal
        return;
    }
    ++stats_.transactions;
    board_->Count().Add(Counter::SmbusTransaction);
    readTransaction_ = (slaveAddress_ & 1) != 0;
    wordTransaction_ = protocol == kProtocolWordData;
    const uint64_t cost = wordTransaction_ ? cost::kSmbusWordUs
                          : readTransaction_ ? cost::kSmbusByteReadUs
                                             : cost::kSmbusByteWriteUs;
    completionUs_ = board_->NowUs() + cost;
    transactionRunning_ = true;

    SmbusDevice* device = FindDevice(slaveAddress_ >> 1);
    if (device == nullptr || board_->Fault(FaultKind::SmbusNack) ||
        (readTransaction_ && board_->Fault(FaultKind::SmbusReadNack))) {
        outcome_ = Outcome::NotAcknowledged;
    } else if (board_->Fault(FaultKind::SmbusBusError)) {
        outcome_ = Outcome::BusError;
    } else if (board_->Fault(FaultKind::SmbusNoCompletion)) {
        outcome_ = Outcome::Lost;
    } else {
        bool ack = false;
        if (readTransaction_ && wordTransaction_) {
            ack = device->ReadWord(command_, readData_);
        } else if (readTransaction_) {
            uint8_t byte = 0;
            ack = device->ReadByte(command_, byte);
            readData_ = byte;
        } else if (wordTransaction_) {
            ack = device->WriteWord(command_, static_cast<uint16_t>(data0_ | data1_ << 8));
        } else {
            ack = device->WriteByte(command_, data0_);
        }
        outcome_ = ack ? Outcome::Acknowledged : Outcome::NotAcknowledged;
    }
    const uint32_t flags = (readTransaction_ ? uint32_t{SIM_RECEIVED_READ} : 0u) | (wordTransaction_ ? uint32_t{SIM_RECEIVED_WORD} : 0u);
    const uint32_t written = wordTransaction_ ? (data0_ | data1_ << 8) : data0_;
    const uint32_t data = readTransaction_ ? readData_ : written;
    BoardReceived().Add({SIM_RECEIVED_SMBUS, static_cast<uint32_t>(slaveAddress_ >> 1), command_, flags,
                         static_cast<uint32_t>(outcome_), 0, data, board_->NowUs()});
    switch (outcome_) {
    case Outcome::Acknowledged: ++stats_.acknowledged; break;
    case Outcome::NotAcknowledged: ++stats_.notAcknowledged; break;
    case Outcome::BusError: ++stats_.busErrors; break;
    case Outcome::Lost: ++stats_.lostCompletions; break;
    }
}

}  // namespace sim
