// Items that mirror one field (1, 2 or 4 bytes) of a BIOS variable through
// the BIOS variable service. Created with only an id they are hidden items:
// other items read a field with GetItem on an ItemStatus of their own (the
// answer is in `value`, cached after the first read) and write it with
// SetItem and OP_STORE (which also refreshes the cache).
#pragma once
#include <cstdint>
#include <optional>

#include "firmware/bios_variable_names.h"
#include "model/items.h"

namespace firmware {

class C_NVRAM_ITEM : public plugin::C_CACHED_ITEM {
public:
    C_NVRAM_ITEM(const ItemDescriptor& descriptor, const char16_t* variableName, const EfiGuid* guid, uint32_t width,
                 uint32_t offset)
        : plugin::C_CACHED_ITEM(descriptor), guid_(guid), variableName_(variableName), fieldOffset_(offset),
          fieldWidth_(width) {}

    // As C_CACHED_ITEM's, except that a read the BIOS did not answer (or
    // that never reached it) answers STATUS_FAILED and leaves the field unread
    // (the next call tries again), and that SetItem refuses an index outside
    // 0 .. count - 1 (when the item has a count) with STATUS_FAILED before
    // writing, and answers STATUS_FAILED, keeping the cache, for a write the
    // field does not read back.
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;
    void ReadRaw(uint32_t* out) override;
    void WriteRaw(uint32_t value) override;

protected:
    // The field cut to its width; false when the BIOS did not answer (*out is then 0).
    bool ReadField(uint32_t* out) const;
    bool WriteField(uint32_t value) const;

    // The set a setting item makes, step by step: a value it does not accept
    // fails before anything is touched; with OP_STORE the field takes
    // `stored` (none: the item stores nothing) and the cache follows it; with
    // OP_APPLY `apply()` acts on the hardware. STATUS_FAILED at the first
    // step that fails, STATUS_OK after the last.
    template <class Apply>
    void CheckStoreApply(ItemStatus* pStatus, bool accepted, std::optional<uint32_t> stored, Apply apply) {
        if (!accepted) {
            pStatus->status = STATUS_FAILED;
            return;
        }
        if ((pStatus->operation & OP_STORE) && stored) {
            if (!WriteField(*stored)) {
                pStatus->status = STATUS_FAILED;
                return;
            }
            cachedValue_ = static_cast<int32_t>(*stored);
        }
        if ((pStatus->operation & OP_APPLY) && !apply()) {
            pStatus->status = STATUS_FAILED;
            return;
        }
        pStatus->status = STATUS_OK;
    }
    static constexpr bool NothingToApply() { return true; }

    const EfiGuid* guid_;
    const char16_t* variableName_;
    uint32_t fieldOffset_;
    uint32_t fieldWidth_;
};

// An item of one BIOS variable, named by the variable's UTF-16 name and GUID:
// constructor (descriptor, width, offset).
template <const char16_t* VariableName, const EfiGuid* Guid>
class C_BIOS_VARIABLE_ITEM : public C_NVRAM_ITEM {
public:
    C_BIOS_VARIABLE_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset)
        : C_NVRAM_ITEM(descriptor, VariableName, Guid, width, offset) {}
};

using C_SETUP_ITEM = C_BIOS_VARIABLE_ITEM<kSetupVariableName, &kSetupVariableGuid>;
using C_FANSETUP_ITEM = C_BIOS_VARIABLE_ITEM<kFanSetupVariableName, &kSetupVariableGuid>;
using C_OCMR_ITEM = C_BIOS_VARIABLE_ITEM<kOcmrVariableName, &kOcmrVariableGuid>;
using C_OCMR_AP_ITEM = C_BIOS_VARIABLE_ITEM<kOcmrApVariableName, &kOcmrVariableGuid>;
using C_CPUSETUP_ITEM = C_BIOS_VARIABLE_ITEM<kCpuSetupVariableName, &kCpuSetupVariableGuid>;
using C_PCHSETUP_ITEM = C_BIOS_VARIABLE_ITEM<kPchSetupVariableName, &kPchSetupVariableGuid>;
using C_SASETUP_ITEM = C_BIOS_VARIABLE_ITEM<kSaSetupVariableName, &kSaSetupVariableGuid>;

}  // namespace firmware
