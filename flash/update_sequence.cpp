#include "flash/update_sequence.h"

#include "flash/driver_calls.h"
#include "flash/flash_interface.h"
#include "flash/module_state.h"
#include "flash/region_table.h"

namespace floq {
namespace {

constexpr uint8_t kCmosSequenceMark = 0x6E;
constexpr uint8_t kSequenceRunning = 0x5A;

uint32_t Blocks(uint32_t length) { return (length + kBlockSize - 1) / kBlockSize; }

void CountBlocks(uint32_t length) { FLOQ_block_count += Blocks(length); }

void WriteRegion(const char* name) {
    const int r = FindRegion(name);
    if (r < 0) return;
    CountBlocks(kRegionTable[r].size);
}

void Post(uint8_t code) { PortMark(kPostCodePort, code); }

}  // namespace

uint32_t UpdateSequence(uint8_t* imageBase) {
    // Only the counting walk of a validation run is part of this build: a flash run writes nothing
    // and says so.
    if (!ValidationRun()) {
        SetMessage(msg::kFlashVerificationFailed);
        return kErrFlashVerification;
    }
    const uint32_t flags = g_module.flags;
    const bool partial = (flags & UPD_PARTIAL) != 0;
    const bool replaceUsMain = (flags & UPD_REPLACE_US_MAIN) != 0;

    SetMessage(msg::kImageOutdated);
    Post(0xF0);
    FlashBegin();
    if (flags & UPD_CLEAR_NVRAM) ClearNvRequest();
    CmosWrite(kCmosSequenceMark, kSequenceRunning);
    if (!partial || replaceUsMain) {
        Post(0xFE);
        WriteRegion("FV_US_MAIN");
    }
    if (!partial) {
        Post(0xF1);
        WriteRegion("FV_BB");
        Post(0xF2);
        WriteRegion("FV_FSP_S");
        WriteRegion("FV_FSP_M");
        WriteRegion("FV_FSP_T");
        Post(0xF3);
        WriteRegion("FV_BB_AFTER_MEMORY_WRAPPER");
        Post(0xF4);
        WriteRegion("FV_DATA");
        Post(0xF5);
        WriteRegion("FV_US_MR_ROM");
        Post(0xF8);
        WriteRegion("FV_MAIN");
    }
    if (!(flags & UPD_WRITE_FV_BACKUP) && PrepareRecordStore(imageBase)) {
        Post(0xE1);
        SetWriteMode(true);
        CountBlocks(kRecordStoreSize);
        SetWriteMode(false);
    }
    if (flags & UPD_WRITE_FV_BACKUP) {
        Post(0xE2);
        WriteRegion("FV_BACKUP");
    }
    if (!partial || (flags & UPD_CLEAR_NVRAM)) {
        Post(0xFA);
        WriteRegion("NVRAM_BACKUP");
        Post(0xFB);
        WriteRegion("NVRAM");
    }
    if (!partial || replaceUsMain) {
        Post(0xFC);
        ++FLOQ_block_count;  // the signature commit's one write
    }
    FlashEnd();
    Post(0xFF);
    CmosWrite(kCmosSequenceMark, 0);
    SetMessage(msg::kUpdateCompleted);
    return kOk;
}

}  // namespace floq
