// Control functions of the ACPI global lock, the PM1 event block and the UEFI variables.
#include <exception>

#include "sim/firmware/acpi_tables.h"
#include "sim/control/firmware.h"
#include "sim/control/variables.h"
#include "sim/firmware/global_lock_firmware.h"
#include "sim/chipset/pm1_event_block.h"
#include "sim/firmware/uefi_variables.h"

namespace {

// Malformed GUID texts and the like end as -1 rather than crossing the C boundary.
template <class F>
int Guarded(F f) {
    try {
        return f();
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

extern "C" {

uint32_t SimGlobalLockWord(void) { return sim::BoardAcpiTables().GlobalLockWord(); }
void SimSetGlobalLockWord(uint32_t word) { sim::BoardAcpiTables().SetGlobalLockWord(word); }
int SimFirmwareHoldGlobalLock(uint32_t sleeps) { return sim::BoardGlobalLockFirmware().HoldLock(sleeps) ? 1 : 0; }
uint32_t SimPm1Status(void) {
    const sim::Pm1EventBlock& pm1 = sim::BoardPm1EventBlock();
    return pm1.Status() | uint32_t{pm1.Enable()} << 16;
}

int SimReadVariableField(const char* name, const char* guid, uint32_t offset, uint32_t size, uint32_t* value) {
    return Guarded([&] {
        if (name == nullptr || guid == nullptr || value == nullptr) return -1;
        const auto field = sim::BoardVariables().ReadField(sim::Utf16(name), sim::ParseGuid(guid), offset, size);
        if (!field) return -1;
        *value = *field;
        return 0;
    });
}

int SimWriteVariableField(const char* name, const char* guid, uint32_t offset, uint32_t size, uint32_t value) {
    return Guarded([&] {
        if (name == nullptr || guid == nullptr) return -1;
        return sim::BoardVariables().WriteField(sim::Utf16(name), sim::ParseGuid(guid), offset, size, value) ? 0 : -1;
    });
}

int SimVariableSize(const char* name, const char* guid) {
    return Guarded([&] {
        if (name == nullptr || guid == nullptr) return -1;
        const sim::UefiVariable* v = sim::BoardVariables().Find(sim::Utf16(name), sim::ParseGuid(guid));
        return v ? static_cast<int>(v->data.size()) : -1;
    });
}

}  // extern "C"
