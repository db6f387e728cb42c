// What a person or a profile writes as an item's value, read into what is
// sent to the item: an index or raw number, an option label, a ratio or a
// quantity with its unit, or for the internal voltages a setting list
// ("offset=-50mV target=1250mV mode=1"). Checked against the one value rule;
// a text it cannot read is refused with the forms the item takes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/tunectl/item_view.h"
#include "nlohmann/json.hpp"

// One (key, value) pair of a setting list: key 0 the offset index, 1 the target index, 2 the mode.
struct SettingPair {
    uint32_t key;
    int32_t value;
};

// What a set sends: the value word, and the setting list for the items that take one.
struct SetValue {
    int32_t value = 0;
    bool hasSettings = false;
    std::vector<SettingPair> settings;  // in key order, only the keys given
};

// The value to send, or why not (the message names the item).
struct ValueInput {
    std::optional<SetValue> value;
    std::string refusal;
};

// Whether the item takes a setting list (the internal voltages) rather than a value word.
bool TakesSettingList(ItemId id);

// `item` is the item as read (its descriptor, labels and settings block). With `raw`, a value
// outside the value rule is sent all the same (the text must still be readable).
ValueInput ParseValueText(const ItemView& item, const std::string& text, bool raw = false);
// A JSON value: an integer (the index or raw value), a string in any form ParseValueText takes,
// or, for a setting list, an object of "offset", "target" and "mode".
ValueInput ParseValueJson(const ItemView& item, const nlohmann::json& value, bool raw = false);

// The setting list's keys and their names.
const char* SettingName(uint32_t key);  // "offset", "target", "mode"
// A settings block's values by name, as a person writes them: {"offset": "-50 mV", "target": "1250 mV",
// "mode": 1}; and the same as indexes for a profile: {"offset": 949, "target": 1000, "mode": 1}.
nlohmann::ordered_json SettingsJson(const ItemView& item, bool physical);
