// One set of an item as a host must make it, and what the item holds after
// it. The core ratio items are staged per core group through their
// select item and committed together: select the group and set the ratio,
// for each group; then select 0xFF and set the ratio item once more with the
// same operation bits. Every item is read again afterwards (each group of a
// ratio), and what does not hold what was asked is said.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/nemlo/nemlo_host.h"
#include "host/tunectl/item_view.h"
#include "host/tunectl/value_input.h"

// The select item whose group a ratio item reads and stages, or none for an item without groups.
std::optional<ItemId> CoreSelectOf(ItemId id);
// How many core groups the select item offers (its descriptor's count); 0 when it is not registered.
int GroupCount(ItemId ratio);
// The ratio item read with `group` selected (the select is put back to group 0 after).
ItemView ReadGroup(const NemloEntry& ratio, int group);

struct GroupValue {
    int group;
    SetValue value;
};

struct SetRequest {
    ItemId id = 0;
    uint32_t operation = OP_STORE | OP_APPLY;
    SetValue value;                  // for an item without groups
    std::vector<GroupValue> groups;  // for a ratio item: each group to stage, in order
};

// One SetItem call the set made.
struct SetStep {
    ItemId id;
    int32_t value;
    uint32_t operation;
    int32_t status;
};

// The item read after the set (one per group of a ratio item).
struct ReadBack {
    int group = -1;  // -1: the item has no groups
    ItemView item;
    bool readable = false;  // answered ok
    bool held = false;      // holds what was asked
    std::string text;       // "reads 28 (ratio 58)"
};

struct SetResult {
    bool found = false;  // the item is registered (nothing is done otherwise)
    int32_t status = STATUS_NO_ANSWER;  // the first SetItem that did not answer ok, else the last one's
    std::vector<SetStep> steps;
    std::vector<ReadBack> readBack;
    // What did not hold: "reads back 28 (ratio 58), not 20 (ratio 50)", with the group where there is one.
    std::vector<std::string> warnings;
    bool Succeeded() const;
};

SetResult RunSet(const SetRequest& request);

// Whether the item as read holds `wanted` (answered ok; the value, or every key of the setting list).
bool Holds(const ItemView& after, const SetValue& wanted);

// What `value` stands for on `item`, for messages: "20 (ratio 50)", "offset -50 mV, target 1250 mV".
std::string WantedText(const ItemView& item, const SetValue& value);
