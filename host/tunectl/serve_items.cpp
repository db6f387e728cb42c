/*
 * Turns registered items into the JSON records the console shows, and a JSON set request back into
 * a SetRequest. An item's id, name and the top byte of its minimum decide its family and unit, and
 * the value rule gives its range. ReadSetRequest works from a stored description and stops at the
 * first error: 400 for a body of the wrong form, 422 for a well-formed one that cannot be carried
 * out. Callers may use the filled request only when no error comes back, as fields are written
 * before the last check.
 */
#include "host/tunectl/serve_items.h"

#include "host/common/numbers.h"
#include "host/tunectl/value_input.h"
#include "host/tunectl/value_rule.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kNotWritable = ITEM_FLAG_READONLY | ITEM_FLAG_HIDDEN | ITEM_FLAG_INTERNAL;
constexpr uint32_t kMonitorGroup = 0x06;

uint32_t GroupOf(ItemId id) { return id >> 24; }
uint32_t KindOf(ItemId id) { return (id >> 16) & 0xFF; }
// The top byte of a minimum is a scale mark and the low 24 bits are the number, so the two are
// split before use: 0xFF0003E8 has scale 0xFF and number 1000.
uint32_t ScaleOf(uint32_t minimum) { return minimum >> 24; }

// Bit 23 is the sign. 0xFFFFCE has it set, becomes 0xFFFFFFCE and reads as -50; 0x0004E2 has it
// clear and stays 1250.
int32_t SignExtend24(uint32_t v) {
    v &= 0xFFFFFF;
    return (v & 0x800000) ? static_cast<int32_t>(v | 0xFF000000u) : static_cast<int32_t>(v);
}

struct Family {
    uint32_t group;
    const char* name;
};
constexpr Family kFamilies[] = {
    {0x00, "system"}, {0x03, "cpu"},     {0x04, "fan"},  {0x09, "overclocking"}, {0x0B, "power"},
    {0x0E, "vrm"},    {0x10, "boot"},    {0x11, "watchdog"}, {0x13, "lighting"},
};

bool IsFrequencyKhz(const ItemDescriptor& d) { return KindOf(d.id) == 0x01 && ScaleOf(d.minimum) == 0xFF; }
bool IsVoltage10uV(const ItemDescriptor& d) { return KindOf(d.id) == 0x02 && ScaleOf(d.minimum) == 0xFE; }
// The id does not settle kind 0x06, so the name must contain "Ratio"; an item of that kind without
// a name is no ratio.
bool IsRatio(const ItemView& item) {
    const ItemDescriptor& d = item.descriptor;
    return (KindOf(d.id) == 0x01 && ScaleOf(d.minimum) == 0x02) ||
           (KindOf(d.id) == 0x06 && item.name && item.name->find("Ratio") != std::string::npos);
}

RequestError Malformed(const std::string& why) { return {400, why}; }
RequestError Refused(const std::string& why) { return {422, why}; }

}  // namespace

std::vector<ItemCatalogueEntry> DescribeRegisteredItems() {
    std::vector<ItemCatalogueEntry> all;
    NemloEntry entry;
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        // Read once: an internal voltage's settings block tells how its millivolts are counted.
        all.push_back({entry, ReadItem(entry)});
    }
    return all;
}

std::optional<ItemRange> RangeOfItem(const ItemDescriptor& d) {
    const ValueRule rule = RuleOf(d);
    if (!rule.ranged) return std::nullopt;
    return ItemRange{rule.low, rule.high};
}

bool ItemWritable(const ItemDescriptor& d) { return (d.flags & kNotWritable) == 0; }

// Special cases come before the table: it calls the whole of group 0x03 "cpu", so a name starting
// with "DRAM" has to be caught first. Id 0x06030001 has group 0x06 and kind 0x03, which gives
// "temperature".
const char* ItemFamily(const ItemView& item) {
    const ItemId id = item.descriptor.id;
    if (GroupOf(id) == kMonitorGroup) {
        if (KindOf(id) == 0x03) return "temperature";
        if (KindOf(id) == 0x04) return "fan";
        if (KindOf(id) == 0x02) return "voltage";
        return "monitor";
    }
    if (GroupOf(id) == 0x03 && item.name && item.name->rfind("DRAM", 0) == 0) return "dram";
    for (const Family& f : kFamilies)
        if (f.group == GroupOf(id)) return f.name;
    return "other";
}

const char* ItemUnit(const ItemView& item) {
    const ItemDescriptor& d = item.descriptor;
    if (GroupOf(d.id) == kMonitorGroup) {
        if (KindOf(d.id) == 0x03) return "°C";
        if (KindOf(d.id) == 0x04) return "rpm";
        if (KindOf(d.id) == 0x02) return "V";
    }
    // Tested before step and count, so an item with a settings block gets its unit whatever those
    // two hold. Monitor items of other kinds also come down here.
    if (!item.settings.empty()) return "mV";
    if (d.step == 0 || d.count <= 0 || d.options != nullptr) return nullptr;
    if (IsFrequencyKhz(d)) return "MHz";
    if (IsVoltage10uV(d)) return "mV";
    if (IsRatio(item)) return "ratio";
    return nullptr;
}

nlohmann::ordered_json ItemRecord(const ItemView& item, const NemloEntry* entry) {
    const ItemDescriptor& d = item.descriptor;
    nlohmann::ordered_json j = ItemJson(item);
    const char* unit = ItemUnit(item);
    j["unit"] = unit ? nlohmann::ordered_json(unit) : nlohmann::ordered_json(nullptr);
    j["group"] = ItemFamily(item);
    j["writable"] = ItemWritable(d);
    j["hidden"] = (d.flags & ITEM_FLAG_HIDDEN) != 0;
    if (const auto range = RangeOfItem(d)) j["range"] = {{"min", range->min}, {"max", range->max}};
    else j["range"] = nullptr;
    if (!item.settings.empty()) {
        // The tools' own form ({"offset": "-50 mV", "target": "auto", "mode": 1}) stays beside the numbers.
        if (j.contains("settings")) j["settings_physical"] = j["settings"];
        nlohmann::ordered_json s = nlohmann::ordered_json::object();
        for (const SubSettingView& v : item.settings) {
            // The value counts steps above a signed minimum. With a minimum of -500, a step of 5
            // and a value of 90 this is -500 + 450 = -50 mV.
            const int64_t mv = int64_t{SignExtend24(v.minimum)} + int64_t{v.value} * v.step;
            if (v.key == 0) s["offset_mv"] = mv;
            // A target value of 0 is given as 0 instead of the block's minimum.
            if (v.key == 1) s["target_mv"] = v.value == 0 ? 0 : mv;
            if (v.key == 2) s["mode"] = v.value;
        }
        j["settings"] = s;
    }
    // Without an entry the record has no "groups" field, even for an item with core groups. With
    // one, each group gets a row with its own status, whatever that status is.
    if (const int groups = GroupCount(d.id); entry != nullptr && groups > 0) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (int g = 0; g < groups; ++g) {
            const ItemView view = ReadGroup(*entry, g);
            const auto physical = PhysicalText(view);
            all.push_back({{"group", g}, {"status", view.status}, {"value", view.value},
                           {"physical", physical ? nlohmann::ordered_json(*physical) : nlohmann::ordered_json(nullptr)}});
        }
        j["groups"] = all;
    }
    return j;
}

namespace {

// The core groups a request names: none for an item without groups, group 0 by default, one, or all.
std::optional<RequestError> GroupsOf(const nlohmann::json* given, ItemId id, std::vector<int>& groups) {
    const int count = GroupCount(id);
    groups.clear();
    if (given == nullptr) {
        if (count > 0) groups.push_back(0);
        return std::nullopt;
    }
    // The form is judged before the item, so a group such as "x" is answered 400 even where the
    // item has no groups, while a number gets 422 there.
    if (!given->is_number_integer() && !(given->is_string() && given->get<std::string>() == "all"))
        return Malformed("\"group\" must be a core group number or \"all\"");
    if (count <= 0) return Refused(IdText(id) + " has no core groups; \"group\" belongs to the core ratio items");
    if (given->is_string()) {
        for (int g = 0; g < count; ++g) groups.push_back(g);
        return std::nullopt;
    }
    // An unsigned number above INT32_MAX becomes -1 and so fails the range test below. With 8
    // groups, 7 is taken and 8 is refused.
    const int64_t g = given->is_number_unsigned() && given->get<uint64_t>() > uint64_t{INT32_MAX} ? -1 : given->get<int64_t>();
    if (g < 0 || g >= count)
        return Refused("the item has core groups 0.." + std::to_string(count - 1) + " (or \"all\")");
    groups.push_back(static_cast<int>(g));
    return std::nullopt;
}

// {"offset_mv": -50, "target_mv": 1250, "mode": 1} as the setting list the tools read.
std::optional<RequestError> SettingsOf(const nlohmann::json& given, nlohmann::json& out) {
    if (!given.is_object() || given.empty()) return Malformed("\"settings\" must be an object of offset_mv, target_mv and mode");
    out = nlohmann::json::object();
    // Millivolt numbers become texts with a unit and their keys lose the suffix: {"offset_mv":
    // -50, "mode": 1} becomes {"offset": "-50mV", "mode": 1}.
    for (const auto& [key, value] : given.items()) {
        if (key != "offset_mv" && key != "target_mv" && key != "mode")
            return Malformed("unknown setting \"" + key + "\" (offset_mv, target_mv, mode)");
        if (!value.is_number_integer()) return Malformed("setting \"" + key + "\" must be an integer");
        if (key == "mode") out["mode"] = value;
        else out[key == "offset_mv" ? "offset" : "target"] = std::to_string(value.get<int64_t>()) + "mV";
    }
    return std::nullopt;
}

}  // namespace

std::optional<RequestError> ReadSetRequest(const std::string& body, const ItemView& described, SetRequest& out) {
    // With exceptions off, a parse error gives a discarded value, which has to be tested before
    // any other use.
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded()) return Malformed("the body is not valid JSON");
    if (!doc.is_object()) return Malformed("the body must be a JSON object");
    for (const auto& [key, value] : doc.items()) {
        if (key != "value" && key != "store" && key != "apply" && key != "group" && key != "settings")
            return Malformed("unknown field \"" + key + "\"");
        // The value() calls below throw on a field of another type, so both flags must be known to
        // be boolean first.
        if ((key == "store" || key == "apply") && !value.is_boolean())
            return Malformed("\"" + key + "\" must be true or false");
    }
    const bool store = doc.value("store", true), apply = doc.value("apply", true);
    if (!store && !apply) return Refused("a set must store, apply or both");
    // The two answers are equal when both fields are there or both are missing, so exactly one
    // must be given.
    if (doc.contains("value") == doc.contains("settings"))
        return Malformed("the body needs a \"value\" or, for an internal voltage, \"settings\"");
    const ItemDescriptor& d = described.descriptor;
    out.id = d.id;
    out.operation = (store ? OP_STORE : 0) | (apply ? OP_APPLY : 0);
    std::vector<int> groups;
    if (auto error = GroupsOf(doc.contains("group") ? &doc["group"] : nullptr, d.id, groups)) return error;
    if (!ItemWritable(d)) return Refused("the item is not writable (flags " + FlagsText(d.flags) + ")");
    nlohmann::json given = doc.contains("value") ? doc["value"] : nlohmann::json();
    if (doc.contains("settings")) {
        if (!TakesSettingList(d.id)) return Refused(IdText(d.id) + " takes a value, not settings");
        if (auto error = SettingsOf(doc["settings"], given)) return error;
    } else if (!given.is_number_integer() && !given.is_string()) {
        return Malformed("\"value\" must be a number or a text");
    }
    const ValueInput input = ParseValueJson(described, given);
    if (!input.value) return Refused(input.refusal);
    out.value = *input.value;
    out.groups.clear();
    // Every named group gets the same value; for an item without groups the list stays empty and
    // out.value alone carries it.
    for (const int g : groups) out.groups.push_back({g, *input.value});
    return std::nullopt;
}

std::optional<RequestError> ReadGroupQuery(const std::string& text, const ItemView& described, int& group) {
    const int count = GroupCount(described.descriptor.id);
    if (count <= 0) return Refused(IdText(described.descriptor.id) + " has no core groups");
    int64_t g = 0;
    if (!host::ParseInteger(text, 0, count - 1, g))
        return Refused("group \"" + text + "\": the item has core groups 0.." + std::to_string(count - 1));
    group = static_cast<int>(g);
    return std::nullopt;
}
