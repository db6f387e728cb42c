// The web console's items: each registered item's record (what `tunectl --json get`
// prints, with its unit, family, whether it can be written and its range), and a set
// request read and checked against the item's descriptor before the plug-in is called.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/tunectl/item_view.h"
#include "nlohmann/json.hpp"

// The registered items' descriptors, read once when the server starts (they are final once
// the plug-in has registered them), so a request can be checked without calling the plug-in.
struct ItemCatalogueEntry {
    NemloEntry entry;
    ItemView described;  // descriptor, name and labels; its value is not kept
};
std::vector<ItemCatalogueEntry> DescribeRegisteredItems();

struct ItemRange {
    int64_t min, max;
};
// The values an item takes: its indices where it has a count, else its limits where it has them.
std::optional<ItemRange> RangeOfItem(const ItemDescriptor& d);
bool ItemWritable(const ItemDescriptor& d);
// "cpu", "fan", "temperature", ... by the item's group and kind.
const char* ItemFamily(const ItemView& item);
// The unit of the item's physical value, or null.
const char* ItemUnit(const ItemView& item);
nlohmann::ordered_json ItemRecord(const ItemView& item);

// A set request: what to write and how.
struct ItemSetRequest {
    int32_t value = 0;
    uint32_t operation = 0;
};
// A failure to take a request: the HTTP status (400 malformed, 422 not a value of the item) and why.
struct RequestError {
    int status;
    std::string reason;
};
// Reads the body of POST /api/items/{id} against the item's descriptor; no plug-in call.
std::optional<RequestError> ReadSetRequest(const std::string& body, const ItemView& described, ItemSetRequest& out);
// A value given as a label, a number or a number with the item's unit, as the item's raw value.
std::optional<RequestError> ResolveValue(const nlohmann::json& given, const ItemView& described, int32_t& out);
