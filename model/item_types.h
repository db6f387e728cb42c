// The records that cross the boundary to the host, and their codes.
#pragma once
#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "the plug-in is a 32-bit library: descriptors hold 32-bit addresses");

using ItemId = uint32_t;  // group 31..24, kind 23..16, index 15..0

struct ItemDescriptor {  // words an item table leaves open are 0
    ItemId id = 0;
    const char* name = nullptr;  // null for group headers and hidden items
    uint32_t flags = 0;
    int32_t defaultValue = 0;
    uint32_t minimum = 0;  // bits 23..0 physical value of index 0, 31..24 scale code
    int32_t step = 0;
    int32_t count = 0;
    const char* const* options = nullptr;  // count labels, or null
    int32_t lowerLimit = 0;
    int32_t upperLimit = 0;
};
static_assert(sizeof(ItemDescriptor) == 40);
static_assert(offsetof(ItemDescriptor, name) == 4 && offsetof(ItemDescriptor, flags) == 8 &&
              offsetof(ItemDescriptor, defaultValue) == 12 && offsetof(ItemDescriptor, minimum) == 16 &&
              offsetof(ItemDescriptor, step) == 20 && offsetof(ItemDescriptor, count) == 24 &&
              offsetof(ItemDescriptor, options) == 28 && offsetof(ItemDescriptor, lowerLimit) == 32 &&
              offsetof(ItemDescriptor, upperLimit) == 36);

struct ItemStatus {
    int32_t status;
    uint32_t reserved1;  // not read or written by the plug-in
    int32_t value;
    uint32_t operation;
    uint32_t reserved4;
    uint32_t reserved5;
    uint32_t dataSize;
    void* data;
};
static_assert(sizeof(ItemStatus) == 32);
static_assert(offsetof(ItemStatus, status) == 0 && offsetof(ItemStatus, value) == 8 &&
              offsetof(ItemStatus, operation) == 12 && offsetof(ItemStatus, dataSize) == 24 &&
              offsetof(ItemStatus, data) == 28);

// status word
inline constexpr int32_t STATUS_FAILED = 0;
inline constexpr int32_t STATUS_OK = 1;
inline constexpr int32_t STATUS_UNSUPPORTED = 2;
inline constexpr int32_t STATUS_DEFAULT = 0x20;
inline constexpr int32_t STATUS_BUFFER_TOO_SMALL = 0x40;
inline constexpr int32_t STATUS_OUT_OF_RANGE = 0x80;
inline constexpr int32_t STATUS_NO_ANSWER = -1;

// operation word
inline constexpr uint32_t OP_STORE = 1;  // write the backing BIOS setting
inline constexpr uint32_t OP_APPLY = 2;  // program the running hardware

// flags word
inline constexpr uint32_t ITEM_FLAG_HIDDEN = 0x40000000;
inline constexpr uint32_t ITEM_FLAG_READONLY = 0x20000000;
inline constexpr uint32_t ITEM_FLAG_BIT27 = 0x08000000;
inline constexpr uint32_t ITEM_FLAG_INTERNAL = 0x04000000;
inline constexpr uint32_t ITEM_FLAG_BIT25 = 0x02000000;

// The header item of group G.
constexpr ItemId GroupHeaderId(uint32_t group) { return group * 0x1000000u + 0x0600A0u; }
