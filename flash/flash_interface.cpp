/*
 * Drives the BIOS's flash service. A caller opens the interface, which maps the flash window and
 * obtains a data buffer and a request block, then sends requests and closes it again. A request is
 * written into the block, an SMI is raised with the block's physical address, and the status is
 * read back from the block's last byte. One static object holds the mapping, both buffers and the
 * progress record, so only one interface can be open at a time. Reads and writes share the data
 * buffer, so its contents must be used before the next of either.
 */
#include "flash/flash_interface.h"

#include <cstring>

#include "flash/driver_calls.h"
#include "flash/image_parsers.h"
#include "flash/module_state.h"
#include "flash/region_table.h"
#include "flash/secure_flash.h"
#include "platform/little_endian.h"

namespace floq {
namespace {

constexpr uint8_t kStatusUnserved = 0xFF;  // preset before each SMI: a request no handler served fails
constexpr uint8_t kPostEraseFailed = 0xCC, kPostWriteFailed = 0xDD;
constexpr uint8_t kCmosFlashMark = 0x78;
constexpr uint32_t kWriteOptionRecordStore = 0x80000000;

struct FlashInterface {
    const uint8_t* window;
    KesmoHandle windowMapping;
    PhysBuffer data;
    PhysBuffer request;
    KesmoSegmentRecord record;
    // Neither opening nor closing the interface resets this; it holds until the next SetWriteMode.
    bool writeMode;
};
constinit FlashInterface g_flash{};

// Block layout: data buffer address at 0, options at 4, flash offset at 8, count at 12, status at
// 16, which gives the 17 bytes of kFlashRequestSize.
void FillRequest(uint32_t offset, uint32_t count, uint32_t options) {
    uint8_t* r = g_flash.request.lin;
    const uint32_t words[4] = {Low32(g_flash.data.phys), options, offset, count};
    std::memcpy(r, words, sizeof words);
    r[16] = kStatusUnserved;
}

// Sends the request of the open interface; returns its status byte.
uint8_t Request(uint8_t subFunction) {
    KesmoRegisterImage image{};
    image.word[1] = Low32(g_flash.request.phys);
    RaiseSmi(subFunction, image);
    return g_flash.request.lin[16];
}

// Leaves checksum and dataAddress as they were, so a read or erase record still carries the
// checksum of the last write.
void SetRecord(uint32_t offset, uint32_t count, uint8_t subFunction) {
    g_flash.record.flashOffset = offset;
    g_flash.record.byteCount = count;
    g_flash.record.subFunction = subFunction;
}

// An oversized count is cut, not split: 0x30000 becomes 0x20000, and the caller must request the
// rest itself.
uint32_t Clip(uint32_t count) { return count < kFlashDataBufferSize ? count : kFlashDataBufferSize; }

}  // namespace

const uint8_t* MapFlashWindow(KesmoHandle* handle) { return MapPhysToLin(kFlashWindowPhys, kFlashSize, handle); }

void UnmapFlashWindow(KesmoHandle handle, const uint8_t* window) {
    UnmapPhysicalMemory(handle, const_cast<uint8_t*>(window));
}

uint32_t OpenFlashInterface() {
    SetMessage(msg::kDriverShellError);
    g_flash.window = MapFlashWindow(&g_flash.windowMapping);
    if (g_flash.window == nullptr) return kErrDriver;
    const uint32_t* kopw = nullptr;
    // SetUpSecureFlash has to run first because it may supply the record whose words 2 and 3 are
    // the buffer addresses. Without a record, address 0 is passed instead.
    if (!SetUpSecureFlash(&kopw) || !AcquireBuffer(g_flash.data, kopw ? kopw[2] : 0, kFlashDataBufferSize, true) ||
        !AcquireBuffer(g_flash.request, kopw ? kopw[3] : 0, kFlashRequestSize, true)) {
        CloseFlashInterface();
        return kErrDriver;
    }
    return kOk;
}

void CloseFlashInterface() {
    if (g_flash.window != nullptr) UnmapFlashWindow(g_flash.windowMapping, g_flash.window);
    g_flash.window = nullptr;
    g_flash.windowMapping = 0;
    ReleaseBuffer(g_flash.data);
    ReleaseBuffer(g_flash.request);
}

const uint8_t* FlashWindow() { return g_flash.window; }
const uint8_t* FlashData() { return g_flash.data.lin; }

// A callback value of 0 means the updater wants no progress calls.
void SegmentCallback() {
    if (g_module.callbackValue == 0) return;
    const KesmoSegmentRecord copy = g_flash.record;
    SEG32_CALLBACK(static_cast<uint32_t>(g_module.callbackValue), SegmentArg(copy));
}

const KesmoSegmentRecord& SegmentRecord() { return g_flash.record; }

// Words 1 and 2 sum to 3, so the result is 0xFFFFFFFC.
uint32_t WriteChecksum(const uint8_t* data, uint32_t count) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 4 <= count; i += 4) sum += le::Load32(data + i);
    return ~sum;
}

void SetWriteMode(bool on) { g_flash.writeMode = on; }

void FlashBegin() {
    if (ValidationRun()) return;
    FillRequest(0, 0, 0);
    Request(kSubBegin);
    g_flash.record.subFunction = kSubBegin;
    g_flash.record.dataAddress = Low32(g_flash.data.phys);
    SegmentCallback();
}

void FlashRead(uint32_t offset, uint32_t count) {
    count = Clip(count);
    SetRecord(offset, count, kSubRead);
    SegmentCallback();
    // Zeroed first, so a read that delivers nothing shows zeros instead of data from an earlier
    // request.
    std::memset(g_flash.data.lin, 0, count);
    FillRequest(offset, count, 0);
    PortMark(kSubFunctionPort, kSubRead);
    Request(kSubRead);
}

void FlashErase(uint32_t offset, uint32_t count) {
    if (ValidationRun()) return;
    SetRecord(offset, count, kSubErase);
    SegmentCallback();
    FillRequest(offset, count, 0);
    PortMark(kSubFunctionPort, kSubErase);
    if (Request(kSubErase) != 0) PortMark(kPostCodePort, kPostEraseFailed);
}

void FlashWrite(uint32_t offset, uint32_t count, const uint8_t* source) {
    if (ValidationRun()) {
        // A validation run counts the writes that a flash run would make.
        ++FLOQ_block_count;
        return;
    }
    // The flash run counts that total down again; the test keeps it from wrapping below 0 when no
    // validation run came before.
    if (FLOQ_block_count != 0) --FLOQ_block_count;
    count = Clip(count);
    std::memcpy(g_flash.data.lin, source, count);
    // Computed before the callback, so the record handed over already describes this block.
    g_flash.record.checksum = WriteChecksum(g_flash.data.lin, count);
    SetRecord(offset, count, kSubWrite);
    SegmentCallback();
    FillRequest(offset, count, g_flash.writeMode ? kWriteOptionRecordStore : 0);
    PortMark(kSubFunctionPort, kSubWrite);
    if (Request(kSubWrite) != 0) PortMark(kPostCodePort, kPostWriteFailed);
}

void FlashEnd() {
    // Comes before the validation test, so the mark is cleared in both kinds of run.
    CmosWrite(kCmosFlashMark, 0);
    if (ValidationRun()) return;
    g_flash.record.subFunction = kSubEnd;
    g_flash.record.dataAddress = Low32(g_flash.data.phys);
    SegmentCallback();
    FillRequest(0, 0, 0);
    Request(kSubEnd);
}

void ClearNvRequest() {
    // The 8 bytes are the seven letters and the terminator; the request itself carries offset and
    // count 0.
    std::memcpy(g_flash.data.lin, "ClearNV", 8);
    FillRequest(0, 0, 0);
    Request(kSubRead);
}

// Erases block by block, with a shorter last piece: two and a half blocks become three requests.
void EraseRange(uint32_t offset, uint32_t count) {
    while (count > 0) {
        const uint32_t n = count < kBlockSize ? count : kBlockSize;
        FlashErase(offset, n);
        offset += n;
        count -= n;
    }
}

}  // namespace floq
