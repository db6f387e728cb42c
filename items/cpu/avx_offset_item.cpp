/*
 * Reads and changes one 5-bit field inside a word that the processor's mailbox hands over whole.
 * The constructor takes the item's default from the live word, and SetItem reads the word again
 * before writing so that the bits around the field survive.
 */
#include "items/cpu/avx_offset_item.h"

#include "hw/oc_mailbox.h"
#include "platform/trace.h"

namespace plugin {
namespace {

constexpr uint32_t kOffsetShift = 5;
constexpr uint32_t kOffsetMask = 0x1F;

bool ReadAvxWord(uint32_t* word) {
    uint32_t completion = 0;
    *word = 0;
    // Both results must be 0: the call's own status and the completion code.
    return hw::OcMailboxRead(hw::kOcMailboxType, hw::OcCommandWord(hw::kOcReadAvxWord), word, &completion) == 0 &&
           completion == 0;
}

}  // namespace

C_AVX_OFFSET_ITEM::C_AVX_OFFSET_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {
    uint32_t word = 0;
    // A failed read leaves the default as the base constructor set it.
    if (ReadAvxWord(&word)) SetDefaultValue(static_cast<int32_t>((word >> kOffsetShift) & kOffsetMask));
}

void C_AVX_OFFSET_ITEM::GetItem(ItemStatus* pStatus) {
    Trace("C_AVX_OFFSET_ITEM::GetItem\n");
    uint32_t word = 0;
    if (!ReadAvxWord(&word)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    pStatus->value = static_cast<int32_t>((word >> kOffsetShift) & kOffsetMask);
    pStatus->status = STATUS_OK;
}

void C_AVX_OFFSET_ITEM::SetItem(ItemStatus* pStatus) {
    Trace("C_AVX_OFFSET_ITEM::SetItem\n");
    uint32_t word = 0;
    // The range test comes first, so a bad index never reaches the mailbox.
    if (!IndexInRange(pStatus->value) || !ReadAvxWord(&word)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    // With value 3, word 0x45 (offset 2, low bits 5) becomes 0x65.
    word = (word & ~(kOffsetMask << kOffsetShift)) | (static_cast<uint32_t>(pStatus->value) & kOffsetMask)
                                                         << kOffsetShift;
    uint32_t completion = 0;
    const uint32_t status =
        hw::OcMailboxWrite(hw::kOcMailboxType, hw::OcCommandWord(hw::kOcWriteAvxWord), word, &completion);
    pStatus->status = status == 0 && completion == 0 ? STATUS_OK : STATUS_FAILED;
}

}  // namespace plugin
