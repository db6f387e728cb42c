// The web console's items: each registered item's record (what `tunectl --json get`
// prints, with its unit, family, whether it can be written and its range), and a set
// request read and checked against the item's descriptor before the plug-in is called.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/tunectl/item_set.h"
#include "host/tunectl/item_view.h"
#include "nlohmann/json.hpp"

// The registered items' descriptors, read once when the server starts (they are final once
// the plug-in has registered them), so a request can be checked without calling the plug-in.
struct ItemCatalogueEntry {
    NemloEntry entry;
    ItemView described;  // descriptor, name, labels and settings block as read at the start
};
std::vector<ItemCatalogueEntry> DescribeRegisteredItems();

struct ItemRange {
    int64_t min, max;
};
// The values the tools send to an item (the one value rule), or none where any 32-bit value goes.
std::optional<ItemRange> RangeOfItem(const ItemDescriptor& d);
bool ItemWritable(const ItemDescriptor& d);
// "cpu", "fan", "temperature", ... by the item's group and kind.
const char* ItemFamily(const ItemView& item);
// The unit of the item's physical value, or null.
const char* ItemUnit(const ItemView& item);
// With the item's entry, a core ratio item's record also holds every core group's ratio (read here).
nlohmann::ordered_json ItemRecord(const ItemView& item, const NemloEntry* entry = nullptr);

// A failure to take a request: the HTTP status (400 malformed, 422 not a value of the item) and why.
struct RequestError {
    int status;
    std::string reason;
};
// Reads the body of POST /api/items/{id} against the item as described (the tools' value reader and
// value rule, the ratio groups); no plug-in call.
std::optional<RequestError> ReadSetRequest(const std::string& body, const ItemView& described, SetRequest& out);
// ?group=N of GET /api/items/{id}: the core group to read, or none for the item as it reads.
std::optional<RequestError> ReadGroupQuery(const std::string& text, const ItemView& described, int& group);
