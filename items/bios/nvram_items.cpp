#include "items/bios/nvram_items.h"

#include "firmware/bios_variables.h"

namespace firmware {

namespace {
uint32_t CutToWidth(uint32_t value, uint32_t width) {
    if (width == 1) return value & 0xFF;
    if (width == 2) return value & 0xFFFF;
    return value;
}
}  // namespace

bool C_NVRAM_ITEM::ReadField(uint32_t* out) const {
    uint32_t value = 0;
    const bool answered = TryGetBiosVariable(variableName_, guid_, fieldOffset_, fieldWidth_, &value);
    *out = CutToWidth(value, fieldWidth_);
    return answered;
}

bool C_NVRAM_ITEM::WriteField(uint32_t value) const {
    // Passed whole: the BIOS stores fieldWidth bytes of it.
    return TrySetBiosVariable(variableName_, guid_, fieldOffset_, fieldWidth_, value);
}

void C_NVRAM_ITEM::ReadRaw(uint32_t* out) { ReadField(out); }
void C_NVRAM_ITEM::WriteRaw(uint32_t value) { WriteField(value); }

void C_NVRAM_ITEM::GetItem(ItemStatus* pStatus) {
    if (cachedValue_ == kNotRead) {
        uint32_t value = 0;
        if (!ReadField(&value)) {
            pStatus->status = STATUS_FAILED;
            return;
        }
        cachedValue_ = static_cast<int32_t>(value);
    }
    pStatus->value = cachedValue_;
    pStatus->status = STATUS_OK;
    if (cachedValue_ == descriptor_.defaultValue) pStatus->status |= STATUS_DEFAULT;
}

void C_NVRAM_ITEM::SetItem(ItemStatus* pStatus) {
    const bool accepted = descriptor_.count <= 0 || IndexInRange(pStatus->value);
    CheckStoreApply(pStatus, accepted, static_cast<uint32_t>(pStatus->value), NothingToApply);
}

}  // namespace firmware
