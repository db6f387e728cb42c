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

#include "sim/core/profiles.h"
#include "sim/core/board.h"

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

class UefiVariableStoreDevice : public Device, public UefiVariableStore {
public:
    const char* Name() const override { return "uefi-variables"; }
    void Attach(Board& board) override { variables_ = DefaultUefiVariables(board.Profile()); }

    const UefiVariable* Find(std::u16string_view name, const EfiGuid& guid) const override {
        for (const auto& v : variables_)
            if (v.name == name && v.guid == guid) return &v;
        return nullptr;
    }

    void Set(std::u16string_view name, const EfiGuid& guid, uint32_t attributes, std::vector<uint8_t> data) override {
        for (auto it = variables_.begin(); it != variables_.end(); ++it) {
            if (it->name != name || it->guid != guid) continue;
            if (data.empty()) {
                variables_.erase(it);
            } else {
                it->attributes = attributes;
                it->data = std::move(data);
            }
            return;
        }
        if (!data.empty()) variables_.push_back(UefiVariable{std::u16string(name), guid, attributes, std::move(data)});
    }

    const std::vector<UefiVariable>& All() const override { return variables_; }

    // count, then per variable: GUID, attributes, name length, UTF-16 name, data length, data.
    bool KeepsState() const override { return true; }
    std::vector<uint8_t> SaveState() const override;

    bool AcceptsState(std::span<const uint8_t> in) const override {
        std::vector<UefiVariable> parsed;
        return Parse(in, parsed);
    }
    void LoadState(std::span<const uint8_t> in) override {
        std::vector<UefiVariable> parsed;
        if (Parse(in, parsed)) variables_ = std::move(parsed);
    }

private:
    static bool Parse(std::span<const uint8_t> in, std::vector<UefiVariable>& loaded);

    std::vector<UefiVariable> variables_;
};

}  // namespace sim
