// Live readings of the board's monitor: temperatures, fan speeds and supply
// voltages, each read afresh from the monitor window (I/O ports
// 0xA00-0xAFF, register n at 0xA00 + n) under the ACPI global lock. Read
// only: SetItem is C_ITEM's. Each constructor takes its register and scaling
// from the item's row of HwmSensorTable.
#pragma once
#include <cstdint>

#include "model/items.h"

namespace plugin {

inline constexpr uint16_t kMonitorWindowBase = 0xA00;

// Whether the "CPU" reading takes its range from "CpuTempMaxLimit".
enum class CpuLimit : uint8_t { Static, FromBios };

class C_HWM_TEMPERATURE_ITEM : public C_ITEM {
public:
    C_HWM_TEMPERATURE_ITEM(const ItemDescriptor& descriptor, CpuLimit limit);
    void GetItem(ItemStatus* pStatus) override;

private:
    [[maybe_unused]] uint8_t aux_ = 0;
    uint8_t reg_ = 0;
    uint8_t kind_ = 0;
};

// No presence byte in "QuorHwmDeviceStatus" for the fan.
inline constexpr uint32_t kNoPresenceByte = 0xFFFFFFFF;

class C_HWM_FAN_SPEED_ITEM : public C_ITEM {
public:
    // lowLimitOffset: the fan's speed low-limit byte in "QuorKelvoSetupData";
    // presenceOffset: its byte in "QuorHwmDeviceStatus" (2 = absent: hidden), or kNoPresenceByte;
    // sameHeader: gives the slot of a reading created earlier on the same header, whose minimum
    // already holds that low limit (null: read the byte). A function: a pointer into a slot table
    // is no template argument every compiler takes.
    using SlotSource = C_ITEM** (*)();
    C_HWM_FAN_SPEED_ITEM(const ItemDescriptor& descriptor, uint32_t lowLimitOffset, uint32_t presenceOffset,
                         SlotSource sameHeader = nullptr);
    void GetItem(ItemStatus* pStatus) override;

private:
    uint8_t lowReg_ = 0;
    uint8_t reg_ = 0;
    [[maybe_unused]] uint8_t aux_ = 0;
    uint8_t kind_ = 0;
    [[maybe_unused]] uint32_t r1_ = 0;
};

class C_HWM_VOLTAGE_ITEM : public C_ITEM {
public:
    explicit C_HWM_VOLTAGE_ITEM(const ItemDescriptor& descriptor);
    void GetItem(ItemStatus* pStatus) override;

private:
    [[maybe_unused]] uint8_t nextReg_ = 0;
    uint8_t reg_ = 0;
    uint8_t kind_ = 0;
    uint32_t offset_ = 0;
    uint32_t r1_ = 0;
    uint32_t r2_ = 0;
};

// The scaling, for the window bytes as read.
int32_t TemperatureTenths(uint8_t raw);
int32_t FanRpm(uint8_t high, uint8_t low);
int32_t VoltageMillivolts(uint8_t reg, uint8_t raw, uint32_t offset, uint32_t r1, uint32_t r2);

}  // namespace plugin
