/*
 * Converts between an item index and the base clock in kHz, and exchanges that clock with the
 * processor through the mailbox. GetItem and SetItem are inverses built on the same minimum and
 * step, and nothing is cached between calls.
 */
#include "items/cpu/bclk_item.h"

#include "hw/msr.h"
#include "hw/oc_mailbox.h"
#include "items/cpu/cpu_msrs.h"
#include "platform/trace.h"

namespace plugin {
namespace {

constexpr uint32_t kUnreportedKhz = 100000;  // a processor that answers 0 runs at 100 MHz
constexpr uint32_t kFrequencyMask = 0xFFFFF;

}  // namespace

C_OCMR_ITEM_BCLK::C_OCMR_ITEM_BCLK(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset)
    : firmware::C_OCMR_ITEM(descriptor, width, offset) {
    Trace("C_OCMR_ITEM_BCLK::C_OCMR_ITEM_BCLK");
    // Adds the flag unless bits 19:17 of the register are all ones.
    if (!cpu_msr::FullyUnlocked(hw::ReadMsr(cpu_msr::kFlexRatio))) descriptor_.flags |= ITEM_FLAG_BIT25;
}

void C_OCMR_ITEM_BCLK::GetItem(ItemStatus* pStatus) {
    uint32_t data = 0;
    uint32_t completion = 0;
    const uint32_t status =
        hw::OcMailboxRead(hw::kOcMailboxType, hw::OcCommandWord(hw::kOcReadBaseClock), &data, &completion);
    Trace("Status:%x, MailBoxReadStatus:%x, data:%x.", status, completion, data);
    // The step test protects the division below from a zero divisor.
    if (status != 0 || completion != 0 || GetStep() <= 0) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    // With minimum 40000 and step 10 this gives index 6000, the default in the item table.
    if (data == 0) data = kUnreportedKhz;
    // Keeps bits 19:0, at most 1048575 kHz.
    data &= kFrequencyMask;
    // Below the lowest frequency of the range reads as index 0.
    pStatus->value = data > GetMinimum() ? static_cast<int32_t>((data - GetMinimum()) / static_cast<uint32_t>(GetStep())) : 0;
    Trace("GetItem pStatus->value = %d\n", pStatus->value);
    pStatus->status = STATUS_OK;
}

void C_OCMR_ITEM_BCLK::SetItem(ItemStatus* pStatus) {
    Trace("C_OCMR_ITEM_BCLK::SetItem:");
    Trace("pStatus->value = %d\n", pStatus->value);
    if (!IndexInRange(pStatus->value)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    // Index 6000 gives 6000 * 10 + 40000 = 100000 kHz.
    const uint32_t data = static_cast<uint32_t>(pStatus->value) * static_cast<uint32_t>(GetStep()) + GetMinimum();
    Trace("Data32 = %d\n", data);
    uint32_t completion = 0;
    const uint32_t status =
        hw::OcMailboxWrite(hw::kOcMailboxType, hw::OcCommandWord(hw::kOcWriteBaseClock), data, &completion);
    Trace("Status:%x, MailBoxReadStatus:%x.", status, completion);
    // A refused command shows in the completion code even when the call itself returned 0.
    pStatus->status = status == 0 && completion == 0 ? STATUS_OK : STATUS_FAILED;
}

}  // namespace plugin
