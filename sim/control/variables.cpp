// Control functions of the UEFI variables: whole variables and the fields the BIOS serves.
#include "sim/control/variables.h"

#include <cstring>
#include <exception>
#include <string>

#include "sim/firmware/uefi_variables.h"

namespace {

// Malformed GUID texts and the like end as -1 rather than crossing the C boundary.
template <class F>
int Guarded(F f) {
    // A caught exception and an ordinary failure share the one result, so callers cannot tell a
    // bad GUID text from a variable that is not there.
    try {
        return f();
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

extern "C" {

int SimGetVariableData(const char* name, const uint8_t guid[16], void* data, uint32_t* size, uint32_t* attributes) {
    if (guid == nullptr || size == nullptr) return -1;
    sim::EfiGuid g;
    std::memcpy(g.data(), guid, 16);
    const sim::UefiVariable* v = sim::BoardVariables().Find(sim::Utf16(name ? name : ""), g);
    if (v == nullptr) return -1;
    // *size is the buffer's room on entry and the variable's length on return. With 12 bytes of
    // data and *size 8, nothing is copied, *size becomes 12 and the result is -2; attributes are
    // filled in either way.
    const bool fits = v->data.size() <= *size;
    // Null data with enough room succeeds, giving just the size and attributes.
    if (fits && data) std::memcpy(data, v->data.data(), v->data.size());
    if (attributes) *attributes = v->attributes;
    *size = static_cast<uint32_t>(v->data.size());
    return fits ? 0 : -2;
}

void SimSetVariableData(const char* name, const uint8_t guid[16], const void* data, uint32_t size, uint32_t attributes) {
    if (guid == nullptr) return;
    sim::EfiGuid g;
    std::memcpy(g.data(), guid, 16);
    const auto* p = static_cast<const uint8_t*>(data);
    // A null data pointer is treated as size 0, whatever size says.
    sim::BoardVariables().Set(sim::Utf16(name ? name : ""), g, attributes,
                              size && p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{});
}

int SimReadVariableField(const char* name, const char* guid, uint32_t offset, uint32_t size, uint32_t* value) {
    return Guarded([&] {
        if (name == nullptr || guid == nullptr || value == nullptr) return -1;
        // The GUID text is parsed inside Guarded, so a throw from ParseGuid ends as -1; *value is
        // written just when the field was found.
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
