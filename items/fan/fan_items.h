// The fan control items: a header's control setting, its detected drive
// mode, its low-speed switch with the drive-mode pins, the temperatures its
// controller follows, and temperatures software feeds to the controllers.
// Apart from the setting, which lives in the fan setup variable, every
// SetItem acts on the chip at once, whatever the operation bits.
#pragma once
#include <cstdint>

#include "items/bios/nvram_items.h"

namespace plugin {

// A header's control byte in "QuorKelvoSetupData": 0 follow the detected
// mode, 1 PWM, 2 DC. All three are accepted though the descriptor lists two
// labels' worth (count 2); values above 2 are refused.
class C_FAN_CONTROL_SETUP_ITEM : public firmware::C_FANSETUP_ITEM {
public:
    static constexpr int32_t kHighestControl = 2;
    C_FAN_CONTROL_SETUP_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset)
        : firmware::C_FANSETUP_ITEM(descriptor, width, offset) {}
    void SetItem(ItemStatus* pStatus) override;
};

// The header's drive mode, 1 PWM or 2 DC, less `reportedShift` (the CPU
// header reports 0 or 1).
class C_FAN_AUTO_DETECT_ITEM : public C_ITEM {
public:
    C_FAN_AUTO_DETECT_ITEM(const ItemDescriptor& descriptor, uint8_t fanNumber, uint8_t setupRecord,
                           uint8_t reportedShift)
        : C_ITEM(descriptor), fanNumber_(fanNumber), setupRecord_(setupRecord), reportedShift_(reportedShift) {}
    void GetItem(ItemStatus* pStatus) override;

private:
    uint8_t fanNumber_;
    uint8_t setupRecord_;
    uint8_t reportedShift_;
};

// Whether a low-speed switch also clears the extra bit of the AUX1 header.
enum class Aux1Extra : uint8_t { No, Yes };

// The low-speed control switch of one header. GetItem reports the mode
// sense pin (1 PWM, 0 DC); SetItem takes a two-byte block: switch (1 on,
// 0 off), drive mode (0 DC, 1 PWM), and sets the drive-mode pins only when
// the switch goes off.
class C_FAN_EQ_MODE_ITEM : public C_ITEM {
public:
    static constexpr uint32_t kAnsweredDataSize = 18;
    C_FAN_EQ_MODE_ITEM(const ItemDescriptor& descriptor, uint8_t fanNumber, uint8_t lowSpeedBit, Aux1Extra aux1)
        : C_ITEM(descriptor), fanNumber_(fanNumber), lowSpeedBit_(lowSpeedBit), aux1_(aux1) {}
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    uint8_t fanNumber_;
    uint8_t lowSpeedBit_;
    Aux1Extra aux1_;
};

// Software temperatures: pairs of words (header row, temperature), each
// written to the controller's software register with the controller
// switched to follow it alone.
class C_FAN_SOURCE_ITEM : public C_ITEM {
public:
    explicit C_FAN_SOURCE_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {}
    void SetItem(ItemStatus* pStatus) override;
};

// A controller's temperature sources: words (header row, then one to three
// source ItemIds).
class C_FAN_MULTI_SOURCE_ITEM : public C_ITEM {
public:
    explicit C_FAN_MULTI_SOURCE_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {}
    void SetItem(ItemStatus* pStatus) override;
};

// A temperature the host knows (GPU, DRAM), kept for it to read back; the
// host feeds it to a controller through the software temperature item.
class C_FAN_EXT_TEMP_ITEM : public C_ITEM {
public:
    static constexpr int32_t kNeverSet = -1;
    explicit C_FAN_EXT_TEMP_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {}
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    int32_t stored_ = kNeverSet;
};

}  // namespace plugin
