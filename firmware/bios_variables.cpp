#include "firmware/bios_variables.h"

#include <cstring>

#include "firmware/acpi_parse.h"
#include "firmware/acpi_tables.h"
#include "hw/phys_mapping.h"
#include "hw/port_io.h"

namespace firmware {

namespace {

uint32_t g_smiCommandPort = 0;
uint32_t g_variableBuffer = 0;
BiosVariableRequest g_request;

constexpr uint32_t kFadtMappedSize = 127;
constexpr uint32_t kDsdtHeaderMappedSize = 44;

// The 32-bit value of the DSDT's first "RAMB" name object, or 0.
uint32_t ScanDsdtForBuffer(uint32_t dsdtAddress) {
    // The length is unknown until the header is read, so a small mapping comes first and is
    // released before the whole table is mapped.
    uint32_t length;
    {
        hw::PhysMapping header(dsdtAddress, kDsdtHeaderMappedSize);
        if (!header) return 0;
        length = header.U32(acpi::kHeaderLengthOffset);
    }
    hw::PhysMapping dsdt(dsdtAddress, length);
    if (!dsdt) return 0;
    return acpi::FindNameDword(dsdt.Bytes(), length, "RAMB");
}

void FillRequest(const char16_t* name, const EfiGuid* guid, uint32_t offset, uint32_t size, uint32_t data,
                 uint32_t command) {
    g_request.fieldOffset = offset;
    g_request.fieldSize = size;
    g_request.data = data;
    g_request.command = command;
    // Clears the GUID and name, 272 - 16 = 256 bytes, because the block may still hold a longer
    // name or an earlier reply. A null guid or name therefore goes out as zeros.
    std::memset(&g_request.guid, 0, sizeof g_request - offsetof(BiosVariableRequest, guid));
    if (guid != nullptr) std::memcpy(&g_request.guid, guid, sizeof g_request.guid);
    // Stops after 119 characters, so a longer name is cut and the last element stays 0.
    for (size_t i = 0; name != nullptr && name[i] != 0 && i < kBiosVariableMaxNameLength; ++i)
        g_request.name[i] = name[i];
}

// Copies the request into the shared buffer and raises the SMI; false when
// the BIOS could not be reached.
bool Deliver() {
    // Must run before the port test, since this lookup is also what sets g_smiCommandPort.
    const uint32_t buffer = FindVariableBuffer();
    if (buffer == kNoVariableBuffer || g_smiCommandPort == 0) return false;
    {
        hw::PhysMapping shared(buffer, kBiosVariableBufferMapSize);
        if (!shared) return false;
        std::memcpy(shared.Bytes(), &g_request, sizeof g_request);
    }
    // Synchronous: the BIOS has served the request when the write returns.
    hw::PortWriteByte(static_cast<uint16_t>(g_smiCommandPort), kBiosVariableServiceSmi);
    return true;
}

}  // namespace

uint32_t FindVariableBuffer() {
    // Both values must be present; after an incomplete lookup the next call searches the tables
    // again.
    if (g_smiCommandPort != 0 && g_variableBuffer != 0) return g_variableBuffer;
    const KesmoPhysAddr fadtAddress = FindAcpiTable(kAcpiSignatureFacp);
    if (fadtAddress == 0) return kNoVariableBuffer;
    uint32_t dsdtAddress;
    {
        hw::PhysMapping fadt(fadtAddress, kFadtMappedSize);
        if (!fadt) return kNoVariableBuffer;
        g_smiCommandPort = fadt.U32(acpi::kFadtSmiCommandOffset);
        dsdtAddress = fadt.U32(acpi::kFadtDsdtOffset);
    }
    g_variableBuffer = dsdtAddress != 0 ? ScanDsdtForBuffer(dsdtAddress) : 0;
    return g_variableBuffer != 0 ? g_variableBuffer : kNoVariableBuffer;
}

namespace {

// One read request with the data word preset to `preset`; false when the BIOS could not be reached.
bool ReadRequest(const char16_t* name, const EfiGuid* guid, uint32_t offset, uint32_t size, uint32_t preset,
                 uint32_t* reply) {
    FillRequest(name, guid, offset, size, preset, kBiosVariableReadField);
    if (!Deliver()) return false;
    hw::PhysMapping shared(g_variableBuffer, kBiosVariableBufferMapSize);
    if (!shared) return false;
    std::memcpy(&g_request, shared.Bytes(), sizeof g_request);
    *reply = g_request.data;
    return true;
}

uint32_t CutToSize(uint32_t value, uint32_t size) {
    if (size == 1) return value & 0xFF;
    if (size == 2) return value & 0xFFFF;
    return value;
}

}  // namespace

bool TryGetBiosVariable(const char16_t* name, const EfiGuid* guid, uint32_t offset, uint32_t size, uint32_t* value) {
    *value = 0;
    uint32_t reply = 0;
    if (!ReadRequest(name, guid, offset, size, 0, &reply)) return false;
    // The BIOS answers by leaving the value in the data word, which a read request brings as 0:
    // a 0 back may be the field's or no answer at all. Asked again with the word preset to
    // something else, an answer replaces it and no answer leaves it.
    if (reply == 0 && (!ReadRequest(name, guid, offset, size, kBiosVariableUnansweredMark, &reply) ||
                       reply == kBiosVariableUnansweredMark))
        return false;
    *value = reply;
    return true;
}

bool TrySetBiosVariable(const char16_t* name, const EfiGuid* guid, uint32_t offset, uint32_t size, uint32_t value) {
    FillRequest(name, guid, offset, size, value, kBiosVariableWriteField);
    if (!Deliver()) return false;
    // A write has no reply of its own: the field read back says whether the BIOS stored it.
    uint32_t stored = 0;
    return TryGetBiosVariable(name, guid, offset, size, &stored) && CutToSize(stored, size) == CutToSize(value, size);
}

uint32_t GetBiosVariable(const char16_t* name, const EfiGuid* guid, uint32_t offset, uint32_t size) {
    uint32_t value = 0;
    ReadRequest(name, guid, offset, size, 0, &value);
    return value;
}

void SetBiosVariable(const char16_t* name, const EfiGuid* guid, uint32_t offset, uint32_t size, uint32_t value) {
    FillRequest(name, guid, offset, size, value, kBiosVariableWriteField);
    Deliver();
}

const BiosVariableRequest& LastBiosVariableRequest() { return g_request; }

void ForgetVariableBuffer() {
    g_smiCommandPort = 0;
    g_variableBuffer = 0;
}

}  // namespace firmware
