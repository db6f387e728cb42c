#include "sim/firmware/firmware_table_service.h"

namespace sim {
namespace {

AcpiTableLookup g_lookup = nullptr;
constexpr uint32_t kProviderAcpi = 0x41435049;  // 'ACPI'

uint32_t KSTDCALL GetSystemFirmwareTable(uint32_t provider, uint32_t tableId, void* buffer, uint32_t size) {
    if (provider != kProviderAcpi || g_lookup == nullptr) return 0;
    return g_lookup(tableId, buffer, size);
}

}  // namespace

FirmwareTableProc FirmwareTableServiceEntry() { return &GetSystemFirmwareTable; }
void SetAcpiTableLookup(AcpiTableLookup lookup) { g_lookup = lookup; }

}  // namespace sim
