/*
 * Runs commands on the processor's overclocking mailbox and translates between the tuning records
 * and its 32-bit data word. A typed command packs its record into an 8-byte image with
 * BuildOcCommand, splits the image into command word and data, and sends both through
 * OcMailboxRead or OcMailboxWrite. Both rely on Issue for the handshake on the one mailbox
 * register. No state is kept here between calls.
 */
#include "hw/oc_mailbox.h"

#include <cstring>

#include "hw/hw_status.h"
#include "hw/msr.h"
#include "hw/tick_delay.h"
#include "hw/voltage_conversion.h"

namespace hw {
namespace {

constexpr uint64_t kRunBusy = 1ull << 63;
constexpr uint32_t kCommandWordMask = 0x00FFFFFF;  // bits 30:24 are reserved, bit 31 is ours to set

uint32_t Low(uint64_t v) { return static_cast<uint32_t>(v); }
uint32_t High(uint64_t v) { return static_cast<uint32_t>(v >> 32); }

// The issue sequence shared by reads and writes: poll, write, poll, two read-backs 10 ms apart.
uint32_t Issue(uint32_t type, uint32_t commandWord, uint32_t data, uint64_t* readBack) {
    if (type != kOcMailboxType) return kOcMailboxUnsupportedType;
    // The mailbox must be idle first, because the write below would replace a request still in
    // flight.
    if (const uint32_t s = OcMailboxPoll(type); s != HW_STATUS_SUCCESS) return s;
    // Bit 63 goes out in the same write as the command, and the mask keeps the caller's bits 31:24
    // out. Command word 0x0211 with data 0x2D is written as 0x800002110000002D.
    WriteMsr(kOcMailboxMsr, kRunBusy | uint64_t{commandWord & kCommandWordMask} << 32 | data);
    // Still busy after the poll: what the register holds is the request in flight, not a reply.
    if (const uint32_t s = OcMailboxPoll(type); s != HW_STATUS_SUCCESS) return s;
    const uint64_t first = ReadMsr(kOcMailboxMsr);
    TickDelay(kOcMailboxReadBackGapMs);
    const uint64_t second = ReadMsr(kOcMailboxMsr);
    // The readings count as disagreeing only when both halves differ; if just one half changed,
    // the first reading is still handed back.
    if (High(first) != High(second) && Low(first) != Low(second)) return HW_STATUS_INVALID;
    *readBack = first;
    return HW_STATUS_SUCCESS;
}

uint32_t ImageData(const uint8_t image[8]) {
    uint32_t data;
    std::memcpy(&data, image, 4);
    return data;
}
uint32_t ImageCommandWord(const uint8_t image[8]) { return OcCommandWord(image[4], image[5], image[6]); }

bool Succeeded(uint32_t status, uint32_t completion) { return status == HW_STATUS_SUCCESS && completion == 0; }

// Packs the ratio into bits 7:0, the converted target into 19:8, the mode into 20 and the
// converted offset into 31:21 as 11-bit two's complement. Ratio 45, mode 1, converted target 0x400
// and converted offset -51 (0x7CD) give 0xF9B4002D.
uint32_t PackVfSettings(const VfSettings& s) {
    uint16_t target = 0;
    int16_t offset = 0;
    ConvertVoltageTarget(s.VoltageTarget, &target, kMillivoltsToFixed);
    ConvertVoltageOffset(s.VoltageOffset, &offset, kMillivoltsToFixed);
    return uint32_t{s.MaxOcRatio} | (uint32_t{target} & 0xFFF) << 8 | (uint32_t{s.VoltageTargetMode} & 1) << 20 |
           (static_cast<uint32_t>(offset) & 0x7FF) << 21;
}

VfSettings UnpackVfSettings(uint32_t data) {
    VfSettings s{};
    s.MaxOcRatio = static_cast<uint8_t>(data);
    s.VoltageTargetMode = static_cast<uint8_t>((data >> 20) & 1);
    ConvertVoltageTarget(static_cast<uint16_t>((data >> 8) & 0xFFF), &s.VoltageTarget, kFixedToMillivolts);
    // The shift does not extend the sign: an offset packed as 0x7CD reaches ConvertVoltageOffset
    // as 1997, not -51.
    ConvertVoltageOffset(static_cast<int16_t>(data >> 21), &s.VoltageOffset, kFixedToMillivolts);
    return s;
}

// Byte 7 stays 0 because Issue alone sets the run/busy bit.
void PutImage(uint8_t image[8], uint32_t data, uint8_t command, uint8_t param1, uint8_t param2) {
    std::memcpy(image, &data, 4);
    image[4] = command;
    image[5] = param1;
    image[6] = param2;
    image[7] = 0;
}

}  // namespace

// The delay also follows the pass that finds the mailbox idle, so a successful Issue spends at
// least two of these delays plus the read-back gap.
uint32_t OcMailboxPoll(uint32_t /*type*/) {
    bool busy = true;
    for (uint32_t pass = 0; busy && pass < kOcMailboxPollPasses; ++pass) {
        busy = (ReadMsr(kOcMailboxMsr) & kRunBusy) != 0;
        TickDelay(1);
    }
    return busy ? HW_STATUS_TIMEOUT : HW_STATUS_SUCCESS;
}

// The completion code comes back in bits 39:32, where the request carried the command number.
// *completion is left alone on a failing status, so check the status first.
uint32_t OcMailboxWrite(uint32_t type, uint32_t commandWord, uint32_t data, uint32_t* completion) {
    uint64_t readBack = 0;
    const uint32_t status = Issue(type, commandWord, data, &readBack);
    if (status == HW_STATUS_SUCCESS) *completion = static_cast<uint8_t>(readBack >> 32);
    return status;
}

// *data must be set before the call, since it is sent with the request. A successful status
// replaces it even when the completion code reports failure, which is why the typed getters test
// both before decoding.
uint32_t OcMailboxRead(uint32_t type, uint32_t commandWord, uint32_t* data, uint32_t* completion) {
    uint64_t readBack = 0;
    const uint32_t status = Issue(type, commandWord, *data, &readBack);
    if (status != HW_STATUS_SUCCESS) return status;
    *completion = static_cast<uint8_t>(readBack >> 32);
    *data = Low(readBack);
    return HW_STATUS_SUCCESS;
}

void BuildOcCommand(const VfItem& record, uint8_t command, uint8_t image[8]) {
    std::memset(image, 0, 8);
    if (command == kOcReadVfSettings) PutImage(image, 0, command, record.DomainId, record.SubIndex);
    if (command == kOcWriteVfSettings)
        PutImage(image, PackVfSettings(record.VfSettings), command, record.DomainId, record.SubIndex);
}

void BuildOcCommand(const OcCapability& record, uint8_t command, uint8_t image[8]) {
    std::memset(image, 0, 8);
    if (command == kOcReadCapability) PutImage(image, 0, command, record.DomainId, 0);
}

// FivrFlag2 alone gives data 4, FivrFlag3 alone 8, both 0xC; every other data bit is sent as 0.
void BuildOcCommand(const FivrConfig& record, uint8_t command, uint8_t image[8]) {
    std::memset(image, 0, 8);
    if (command == kOcReadFivrConfig) PutImage(image, 0, command, 0, 0);
    if (command == kOcWriteFivrConfig)
        PutImage(image, (uint32_t{record.FivrFlag2} & 1) << 2 | (uint32_t{record.FivrFlag3} & 1) << 3, command, 0, 0);
}

// The caller sets DomainId to choose what is queried. A reply of 0x0350 decodes to MaxRatio 80,
// RatioOcSupported 1, CapabilityBit9 1 and CapabilityBit10 0.
uint32_t GetOcCapability(OcCapability* capability, uint32_t* completion) {
    uint8_t image[8];
    BuildOcCommand(*capability, kOcReadCapability, image);
    uint32_t data = ImageData(image);
    uint32_t code = 0;
    const uint32_t status = OcMailboxRead(kOcMailboxType, ImageCommandWord(image), &data, &code);
    if (status == HW_STATUS_SUCCESS) *completion = code;
    if (!Succeeded(status, code)) return status;
    capability->MaxRatio = static_cast<uint8_t>(data);
    capability->RatioOcSupported = (data >> 8) & 1;
    capability->CapabilityBit9 = (data >> 9) & 1;
    capability->CapabilityBit10 = (data >> 10) & 1;
    return status;
}

// DomainId and SubIndex select the entry and are kept; only the nested settings are replaced.
uint32_t GetVfItem(VfItem* item, uint32_t* completion) {
    uint8_t image[8];
    BuildOcCommand(*item, kOcReadVfSettings, image);
    uint32_t data = ImageData(image);
    uint32_t code = 0;
    const uint32_t status = OcMailboxRead(kOcMailboxType, ImageCommandWord(image), &data, &code);
    if (status == HW_STATUS_SUCCESS) *completion = code;
    if (Succeeded(status, code)) item->VfSettings = UnpackVfSettings(data);
    return status;
}

// All four settings travel in one data word, so to change just one, fill the item with GetVfItem
// first.
uint32_t SetVfItem(VfItem item, uint32_t* completion) {
    uint8_t image[8];
    BuildOcCommand(item, kOcWriteVfSettings, image);
    return OcMailboxWrite(kOcMailboxType, ImageCommandWord(image), ImageData(image), completion);
}

uint32_t GetFivrConfig(FivrConfig* config, uint32_t* completion) {
    uint8_t image[8];
    BuildOcCommand(*config, kOcReadFivrConfig, image);
    uint32_t data = ImageData(image);
    uint32_t code = 0;
    const uint32_t status = OcMailboxRead(kOcMailboxType, ImageCommandWord(image), &data, &code);
    if (status == HW_STATUS_SUCCESS) *completion = code;
    if (Succeeded(status, code)) {
        config->FivrFlag2 = (data >> 2) & 1;
        config->FivrFlag3 = (data >> 3) & 1;
    }
    return status;
}

// Both flags are sent together, so a caller changing one must supply the current value of the
// other.
uint32_t SetFivrConfig(FivrConfig config, uint32_t* completion) {
    uint8_t image[8];
    BuildOcCommand(config, kOcWriteFivrConfig, image);
    return OcMailboxWrite(kOcMailboxType, ImageCommandWord(image), ImageData(image), completion);
}

}  // namespace hw
