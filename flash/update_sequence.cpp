#include "flash/update_sequence.h"

#include <cstring>

#include "flash/block_writer.h"
#include "flash/driver_calls.h"
#include "flash/flash_interface.h"
#include "flash/image_parsers.h"
#include "flash/module_state.h"
#include "flash/region_table.h"
#include "flash/region_writes.h"
#include "flash/variable_mailbox.h"

namespace floq {
namespace {

constexpr uint8_t kCmosSequenceMark = 0x6E;
constexpr uint8_t kSequenceRunning = 0x5A;
constexpr uint32_t kSignatureOffset = 40;  // "_FVH" in a firmware-volume header
constexpr uint32_t kFtmAttributes = 7;     // non-volatile, boot-service and runtime access

constexpr const FlashRegion& kUsMain = RegionNamed("FV_US_MAIN");
constexpr const FlashRegion& kNvram = RegionNamed("NVRAM");
constexpr const FlashRegion& kNvramBackup = RegionNamed("NVRAM_BACKUP");
static_assert(kUsMain.offset == 0x01290000 && kNvram.offset == 0x01000000 && kNvramBackup.offset == 0x01030000);
static_assert(kRecordStoreOffset == RegionNamed("FV_BACKUP").offset + 0x4000);
static_assert(kUsMainWrite.region == &kUsMain);

void Post(uint8_t code) { PortMark(kPostCodePort, code); }

void Write(const RegionWrite& write, const uint8_t* imageBase) {
    if (write.marked) Post(write.postCode);
    WriteRegion(*write.region, imageBase);
}

// Best effort: neither a mailbox that will not open nor a refused set changes the update's result.
// The close also follows a failed open.
void SetFtmActiveFlag() {
    if (OpenVariableMailbox()) {
        const uint8_t one = 1;
        MailboxSetVariable(u"FTMActiveFlag", kFtmActiveFlagGuid, kFtmAttributes, sizeof one, &one);
    }
    CloseVariableMailbox();
}

}  // namespace

void CarryOverBsa(uint8_t* imageBase) {
    if (ValidationRun()) return;
    // Has to run before FV_US_MAIN is written, as the old data is read straight from the flash
    // window.
    const uint8_t* flashRegion = FlashWindow() + kUsMain.offset;
    uint8_t* imageRegion = imageBase + kUsMain.offset;
    const auto flash = FindBsaBlock(Bytes(flashRegion, kUsMain.size));
    if (!flash) return;
    const auto image = FindBsaBlock(Bytes(imageRegion, kUsMain.size));
    if (!image || image->length != flash->length) return;
    // The image keeps its own 8 leading bytes of the block; only the data after them is replaced,
    // and equal lengths make it fit.
    std::memcpy(imageRegion + image->at + 8, flashRegion + flash->at + 8, flash->length);
}

void CommitUsMainSignature(const uint8_t* imageBase) {
    const uint32_t at = kUsMain.offset + kSignatureOffset;
    FlashWrite(at, 4, imageBase + at);
    if (!ValidationRun() && std::memcmp(FlashWindow() + at, imageBase + at, 4) != 0) NoteVerificationFailure();
}

uint32_t UpdateSequence(uint8_t* imageBase) {
    const uint32_t flags = g_module.flags;
    const bool flashRun = !ValidationRun();
    const bool partial = (flags & UPD_PARTIAL) != 0;
    const bool clearNvram = (flags & UPD_CLEAR_NVRAM) != 0;
    const bool writeFvBackup = (flags & UPD_WRITE_FV_BACKUP) != 0;
    const bool usMain = !partial || (flags & UPD_REPLACE_US_MAIN);
    ClearVerificationFailures();

    SetMessage(msg::kImageOutdated);
    Post(0xF0);
    // The mark goes up before the first flash request, so that an update cut off at any point, the
    // initial NVRAM erase included, leaves it set.
    CmosWrite(kCmosSequenceMark, kSequenceRunning);
    FlashBegin();
    if (clearNvram) ClearNvRequest();
    if (flashRun && !partial) {
        EraseRange(kNvram.offset, kNvram.size);
        EraseRange(kNvramBackup.offset, kNvramBackup.size);
    }
    if (!(flags & UPD_REPLACE_US_MAIN)) CarryOverBsa(imageBase);

    if (usMain) {
        // FV_US_MAIN goes in without its signature; the image's own four bytes are put back for the commit.
        uint8_t* signature = imageBase + kUsMain.offset + kSignatureOffset;
        uint8_t saved[4];
        if (flashRun) {
            std::memcpy(saved, signature, 4);
            std::memset(signature, 0xFF, 4);
        }
        Write(kUsMainWrite, imageBase);
        if (flashRun) std::memcpy(signature, saved, 4);
    }
    if (!partial)
        for (const RegionWrite& write : kFullUpdateWrites) Write(write, imageBase);
    const MergeResult store = writeFvBackup ? MergeResult::NotMerged : PrepareRecordStore(imageBase);
    if (store != MergeResult::NotMerged) {
        Post(0xE1);
        SetWriteMode(true);
        WriteRange(kRecordStoreOffset, imageBase + kRecordStoreOffset, kRecordStoreSize);
        SetWriteMode(false);
    }
    if (writeFvBackup) Write(kFvBackupWrite, imageBase);
    if (!partial || clearNvram)
        for (const RegionWrite& write : kNvramWrites) Write(write, imageBase);
    if (usMain) {
        Post(0xFC);
        CommitUsMainSignature(imageBase);
    }
    if (flashRun) FLOQ_block_count = 0;
    FlashEnd();
    Post(0xFF);
    CmosWrite(kCmosSequenceMark, 0);

    // A flash that did not take the image is not reported as updated.
    if (flashRun && VerificationFailed()) {
        SetMessage(msg::kFlashVerificationFailed);
        return kErrFlashVerification;
    }
    SetMessage(flashRun && store == MergeResult::MendedHeader ? msg::kUpdateCompletedStoreMended : msg::kUpdateCompleted);
    if (flashRun && (flags & UPD_SET_FTM_FLAG)) SetFtmActiveFlag();
    return kOk;
}

}  // namespace floq
