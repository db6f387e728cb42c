// What a host sees of one registered item: its descriptor (with the texts
// copied out) and the answer of one GetItem.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/nemlo/nemlo_host.h"
#include "nlohmann/json.hpp"

// One record of a settings block an item returns through `data`: the words
// of a descriptor with the current value in word 1.
struct SubSettingView {
    uint32_t key;
    int32_t value;
    uint32_t flags;
    int32_t defaultValue;
    uint32_t minimum;
    int32_t step;
    int32_t count;
};

struct ItemView {
    ItemDescriptor descriptor{};
    std::optional<std::string> name;
    std::optional<std::vector<std::optional<std::string>>> options;
    int32_t status = STATUS_NO_ANSWER;
    int32_t value = 0;
    std::vector<SubSettingView> settings;  // the block of items that answer with one
};

// Describes and reads one registry entry.
ItemView ReadItem(const NemloEntry& entry);
// Describes it only (no GetItem: the status stays "no answer").
ItemView DescribeItem(const NemloEntry& entry);
// Every registered item, in registration order.
std::vector<ItemView> ReadAllItems();
// The entry whose descriptor carries this id.
std::optional<NemloEntry> FindEntry(ItemId id);

std::string IdText(ItemId id);              // "0x000600A0"
std::string StatusText(int32_t status);     // "0x21 ok+default"
std::string FlagsText(uint32_t flags);      // "H R B27"
// The physical value an index stands for (range items only).
std::optional<int64_t> PhysicalValue(const ItemDescriptor& d, int32_t index);
// The item's value as a person reads it, always with its unit ("100.000 MHz", "ratio 58",
// "offset -50 mV, target 1000 mV, mode 1", a monitor reading as "42.0 °C"); none where the
// value is an index with no quantity behind it (a switch, a label, a plain number).
std::optional<std::string> PhysicalText(const ItemView& item);

// What a read-back found, for messages: "reads 0 (ratio 8)", or "cannot be read back (0 failed), ...".
std::string ReadBackText(const ItemView& item);

nlohmann::ordered_json ItemJson(const ItemView& item);

// An aligned table for people: the list's columns (id, name, value, physical, range, flags, status),
// or with `record` a get's (the default too). `labels` name the rows where one item stands in
// several (its core groups).
std::string ItemTable(const std::vector<ItemView>& items, bool record = false,
                      const std::vector<std::string>& labels = {});
// What a get shows under its table: the option labels, and an internal voltage's settings by name.
std::string ItemDetails(const ItemView& item);
// The flag and status words, for under the list.
std::string ItemLegend();
