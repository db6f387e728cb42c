// The BIOS's UEFI variable store: named, GUID-qualified variables with
// attributes and data, persisted through the board's state file. The SMI
// services (the field service behind "RAMB", the variable mailbox) and
// tests reach the variables here.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/profiles.h"

namespace sim {

// A GUID in the EFI byte layout (first three groups little-endian).
using EfiGuid = std::array<uint8_t, 16>;
// From the text form "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"; throws on a malformed text.
EfiGuid ParseGuid(std::string_view text);

inline constexpr uint32_t kVariableNonVolatile = 0x1;
inline constexpr uint32_t kVariableBootService = 0x2;
inline constexpr uint32_t kVariableRuntime = 0x4;
inline constexpr uint32_t kVariableNvBsRt = kVariableNonVolatile | kVariableBootService | kVariableRuntime;

struct UefiVariable {
    std::u16string name;
    EfiGuid guid{};
    uint32_t attributes = kVariableNvBsRt;
    std::vector<uint8_t> data;
};

std::u16string Utf16(std::string_view ascii);

class UefiVariableStore {
public:
    virtual ~UefiVariableStore() = default;
    virtual const UefiVariable* Find(std::u16string_view name, const EfiGuid& guid) const = 0;
    // Creates or replaces the variable; empty data deletes it.
    virtual void Set(std::u16string_view name, const EfiGuid& guid, uint32_t attributes,
                     std::vector<uint8_t> data) = 0;
    virtual const std::vector<UefiVariable>& All() const = 0;

    // One field of a variable, little-endian, `size` 1 to 4 bytes; empty when
    // the variable is unknown or the field does not lie inside its data.
    std::optional<uint32_t> ReadField(std::u16string_view name, const EfiGuid& guid, uint32_t offset,
                                      uint32_t size) const;
    // False (and nothing stored) in the same cases.
    bool WriteField(std::u16string_view name, const EfiGuid& guid, uint32_t offset, uint32_t size, uint32_t value);
};

UefiVariableStore& BoardVariables();

// The variables this board's BIOS keeps, with their defaults.
std::vector<UefiVariable> DefaultUefiVariables(const BoardProfile& profile);

}  // namespace sim
