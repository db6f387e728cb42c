#include "items/hwmon/hwm_items.h"

#include "firmware/bios_variable_names.h"
#include "firmware/bios_variables.h"
#include "firmware/global_lock.h"
#include "hw/port_io.h"
#include "items/hwmon/hwm_sensor_table.h"

namespace plugin {
namespace {

constexpr uint8_t kPresenceAbsent = 2;
// Lies well below -1280, the lowest value a signed byte can give, so a fault cannot be mistaken
// for a reading.
constexpr int32_t kSensorFaultTenths = -3000;  // the monitor's codes 0xC1-0xC7
constexpr int32_t kStalledBelowRpm = 165;

// Pins with a 16 mV step; the others step by 8 mV.
constexpr uint8_t kSixteenMillivoltRegisters[] = {0x02, 0x03, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x10};

uint8_t WindowByte(uint8_t reg) { return hw::PortReadByte(static_cast<uint16_t>(kMonitorWindowBase + reg)); }

uint8_t ReadByteOf(const char16_t* name, const firmware::EfiGuid* guid, uint32_t offset) {
    return static_cast<uint8_t>(firmware::GetBiosVariable(name, guid, offset, 1) & 0xFF);
}

// One reading under the global lock; no answer at all when the lock is refused.
template <class Read>
void AnswerReading(ItemStatus* pStatus, uint8_t kind, Read read) {
    firmware::GlobalLockGuard lock(firmware::kItemLockAttempts);
    if (!lock.Held()) return;
    if (kind != kSensorKindWindow) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    pStatus->value = read();
    pStatus->status = STATUS_OK;
}

}  // namespace

int32_t TemperatureTenths(uint8_t raw) {
    // Must come before the signed conversion, which would turn these codes into -63 to -57
    // degrees. Other bytes are plain two's complement: 0x2D gives 450 and 0xF6 gives -100.
    if (raw >= 0xC1 && raw <= 0xC7) return kSensorFaultTenths;
    return 10 * static_cast<int8_t>(raw);
}

// Bytes 0x04 and 0xB0 give 1200 rpm; 0x00 and 0xA4 give 164, which is under the limit and is
// reported as 0.
int32_t FanRpm(uint8_t high, uint8_t low) {
    const int32_t rpm = high * 256 + low;
    return rpm < kStalledBelowRpm ? 0 : rpm;
}

int32_t VoltageMillivolts(uint8_t reg, uint8_t raw, uint32_t offset, uint32_t r1, uint32_t r2) {
    uint32_t step = 8;
    for (uint8_t r : kSixteenMillivoltRegisters)
        if (r == reg) step = 16;
    const uint32_t pin = raw * step;
    // Both resistors 0 means the pin is measured directly, so its own millivolts are the answer.
    if (r1 == 0 && r2 == 0) return static_cast<int32_t>(pin);
    if (r2 == 0) return static_cast<int32_t>(pin);  // no such divider in the table; never divide by 0
    const uint32_t n = (r1 + r2) * pin;
    uint32_t value = n / r2 - (offset * r1) / r2;
    // Rounds to the nearest millivolt. With an 8 mV step, raw 102, r1 = 3, r2 = 10 and no offset,
    // the pin is 816 and n is 10608; the quotient 1060 leaves 8, so the result is 1061.
    if ((n - offset * r1) % r2 >= r2 / 2) ++value;
    return static_cast<int32_t>(value);
}

C_HWM_TEMPERATURE_ITEM::C_HWM_TEMPERATURE_ITEM(const ItemDescriptor& descriptor, CpuLimit limit)
    : C_ITEM(descriptor) {
    // Without a row in the sensor table the register and kind keep their zero defaults.
    if (const HwmSensor* s = FindHwmSensor(descriptor.id)) {
        aux_ = s->aux;
        reg_ = s->reg;
        kind_ = s->kind;
    }
    if (limit != CpuLimit::FromBios) return;
    const int32_t l =
        ReadByteOf(firmware::kCpuTempMaxLimitVariableName, &firmware::kCpuTempMaxLimitVariableGuid, 0);
    // A BIOS limit of 100 with a minimum of 350 gives an upper limit of 1300, a default of 1000
    // and a count of 951. The three descriptor words are changed together, and only once the count
    // has proved usable.
    const int32_t upper = 10 * (l + 30);
    const int32_t count = upper - static_cast<int32_t>(descriptor_.minimum) + 1;
    // A limit too low to leave a range (a missing variable reads 0) keeps the static words.
    if (count < 1) return;
    descriptor_.defaultValue = 10 * l;
    descriptor_.upperLimit = upper;
    descriptor_.count = count;
}

void C_HWM_TEMPERATURE_ITEM::GetItem(ItemStatus* pStatus) {
    AnswerReading(pStatus, kind_, [&] { return TemperatureTenths(WindowByte(reg_)); });
}

C_HWM_FAN_SPEED_ITEM::C_HWM_FAN_SPEED_ITEM(const ItemDescriptor& descriptor, uint32_t lowLimitOffset,
                                           uint32_t presenceOffset, SlotSource sameHeaderSlot)
    : C_ITEM(descriptor) {
    if (const HwmSensor* s = FindHwmSensor(descriptor.id)) {
        lowReg_ = static_cast<uint8_t>(s->reg + 1);
        reg_ = s->reg;
        aux_ = s->aux;
        kind_ = s->kind;
        r1_ = static_cast<uint32_t>(s->r1);
    }
    using namespace firmware;
    descriptor_.minimum = 200;
    C_ITEM** sameHeader = sameHeaderSlot != nullptr ? sameHeaderSlot() : nullptr;
    if (sameHeader != nullptr && *sameHeader != nullptr) {
        // The same byte was read a moment ago for the header's other reading: one SMI saved.
        ItemDescriptor shared{};
        (*sameHeader)->GetInfo(&shared);
        descriptor_.minimum = shared.minimum;
    } else {
        const uint8_t code = ReadByteOf(kFanSetupVariableName, &kSetupVariableGuid, lowLimitOffset);
        descriptor_.minimum = code == 0 ? 0 : (code + 1u) * 100u;
    }
    if (presenceOffset != kNoPresenceByte &&
        ReadByteOf(kHwmDeviceStatusVariableName, &kSetupVariableGuid, presenceOffset) == kPresenceAbsent)
        descriptor_.flags |= ITEM_FLAG_HIDDEN;
}

void C_HWM_FAN_SPEED_ITEM::GetItem(ItemStatus* pStatus) {
    AnswerReading(pStatus, kind_, [&] {
        const uint8_t high = WindowByte(reg_);  // the high byte first: reading it latches the low one
        const uint8_t low = WindowByte(lowReg_);
        return FanRpm(high, low);
    });
}

C_HWM_VOLTAGE_ITEM::C_HWM_VOLTAGE_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {
    if (const HwmSensor* s = FindHwmSensor(descriptor.id)) {
        nextReg_ = static_cast<uint8_t>(s->reg + 1);
        reg_ = s->reg;
        kind_ = s->kind;
        offset_ = static_cast<uint32_t>(s->offset);
        r1_ = static_cast<uint32_t>(s->r1);
        r2_ = static_cast<uint32_t>(s->r2);
    }
}

void C_HWM_VOLTAGE_ITEM::GetItem(ItemStatus* pStatus) {
    // The register number is passed beside its byte because it decides whether a step is 8 or 16
    // mV.
    AnswerReading(pStatus, kind_, [&] { return VoltageMillivolts(reg_, WindowByte(reg_), offset_, r1_, r2_); });
}

}  // namespace plugin
