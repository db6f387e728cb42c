// The processor's overclocking mailbox on MSR 0x150: the run/busy handshake,
// the typed records the tuning items exchange with it, and the commands built
// from them. Every operation returns a status (0 success, 1 unsupported
// mailbox type, HW_STATUS_INVALID when the two read-backs disagreed,
// HW_STATUS_TIMEOUT when the mailbox stayed busy) and hands the processor's
// completion code back separately; a command succeeded only when both are 0.
#pragma once
#include <cstddef>
#include <cstdint>

namespace hw {

inline constexpr uint32_t kOcMailboxType = 2;  // the only mailbox type there is
inline constexpr uint32_t kOcMailboxMsr = 0x150;
inline constexpr uint32_t kOcMailboxPollPasses = 1000;
inline constexpr uint32_t kOcMailboxReadBackGapMs = 10;
inline constexpr uint32_t kOcMailboxUnsupportedType = 1;

// Command numbers (bits 7:0 of the command word).
enum OcCommand : uint8_t {
    kOcReadCapability = 0x01,
    kOcReadVfSettings = 0x10,
    kOcWriteVfSettings = 0x11,
    kOcReadFivrConfig = 0x14,
    kOcWriteFivrConfig = 0x15,
    kOcReadAvxWord = 0x1A,
    kOcWriteAvxWord = 0x1B,
    kOcReadBaseClock = 0x22,
    kOcWriteBaseClock = 0x23,
};

// Voltage domains (parameter 1).
enum OcDomain : uint8_t {
    kOcDomainCores = 0,
    kOcDomainGraphics = 1,
    kOcDomainCache = 2,
    kOcDomainSystemAgent = 4,
    kOcDomainL2 = 5,
};

// A command word: command in bits 7:0, parameter 1 in 15:8, parameter 2 in 23:16.
constexpr uint32_t OcCommandWord(uint8_t command, uint8_t param1 = 0, uint8_t param2 = 0) {
    return uint32_t{command} | uint32_t{param1} << 8 | uint32_t{param2} << 16;
}

struct VfSettings {
    uint8_t MaxOcRatio;
    uint8_t VoltageTargetMode;  // 0 or 1
    uint16_t VoltageTarget;     // mV
    int16_t VoltageOffset;      // mV
};
static_assert(sizeof(VfSettings) == 6);
static_assert(offsetof(VfSettings, MaxOcRatio) == 0 && offsetof(VfSettings, VoltageTargetMode) == 1 &&
              offsetof(VfSettings, VoltageTarget) == 2 && offsetof(VfSettings, VoltageOffset) == 4);

struct VfItem {
    hw::VfSettings VfSettings;  // qualified: the member carries the type's name
    uint8_t SubIndex;  // parameter 2
    uint8_t DomainId;  // parameter 1
};
static_assert(sizeof(VfItem) == 8);
static_assert(offsetof(VfItem, SubIndex) == 6 && offsetof(VfItem, DomainId) == 7);

struct OcCapability {
    uint8_t MaxRatio;
    uint8_t RatioOcSupported;
    uint8_t CapabilityBit9;
    uint8_t CapabilityBit10;
    uint8_t DomainId;  // input
};
static_assert(sizeof(OcCapability) == 5);
static_assert(offsetof(OcCapability, RatioOcSupported) == 1 && offsetof(OcCapability, DomainId) == 4);

struct FivrConfig {
    uint8_t FivrFlag2;  // data bit 2
    uint8_t FivrFlag3;  // data bit 3
};
static_assert(sizeof(FivrConfig) == 2);

// Waits while run/busy is set: at most 1000 passes of one read and a 1 ms delay.
uint32_t OcMailboxPoll(uint32_t type);
// Issues a command (command word with bit 31 clear) and returns its completion code.
uint32_t OcMailboxWrite(uint32_t type, uint32_t commandWord, uint32_t data, uint32_t* completion);
// Issues a command with *data as request data and hands the reply data back in *data.
uint32_t OcMailboxRead(uint32_t type, uint32_t commandWord, uint32_t* data, uint32_t* completion);

// The 8-byte register image of a command on a record: bytes 0-3 data, 4 command, 5 parameter 1,
// 6 parameter 2. A command that does not take the record leaves the image zero.
void BuildOcCommand(const VfItem& record, uint8_t command, uint8_t image[8]);
void BuildOcCommand(const OcCapability& record, uint8_t command, uint8_t image[8]);
void BuildOcCommand(const FivrConfig& record, uint8_t command, uint8_t image[8]);

// The typed commands leave their records unchanged unless status and completion are both 0.
uint32_t GetOcCapability(OcCapability* capability, uint32_t* completion);
uint32_t GetVfItem(VfItem* item, uint32_t* completion);
uint32_t SetVfItem(VfItem item, uint32_t* completion);
uint32_t GetFivrConfig(FivrConfig* config, uint32_t* completion);
uint32_t SetFivrConfig(FivrConfig config, uint32_t* completion);

}  // namespace hw
