#include "host/tunectl/serve_items.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kNotWritable = ITEM_FLAG_READONLY | ITEM_FLAG_HIDDEN | ITEM_FLAG_INTERNAL;
constexpr uint32_t kMonitorGroup = 0x06;

uint32_t GroupOf(ItemId id) { return id >> 24; }
uint32_t KindOf(ItemId id) { return (id >> 16) & 0xFF; }
uint32_t ScaleOf(uint32_t minimum) { return minimum >> 24; }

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
bool IsRatio(const ItemView& item) {
    const ItemDescriptor& d = item.descriptor;
    return (KindOf(d.id) == 0x01 && ScaleOf(d.minimum) == 0x02) ||
           (KindOf(d.id) == 0x06 && item.name && item.name->find("Ratio") != std::string::npos);
}

// Physical text to the raw index: "1100mV", "1100.25 mV", "100MHz", "ratio:50", "ratio 50".
// None when the text is no value of this item.
std::optional<int64_t> PhysicalToIndex(const std::string& text, const ItemView& item) {
    const ItemDescriptor& d = item.descriptor;
    if (d.step == 0 || d.count <= 0 || d.options != nullptr) return std::nullopt;
    std::string t;
    for (const char c : text)
        if (c != ' ') t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    double perUnit = 0;  // raw physical units per unit of the text
    std::string number;
    auto strip = [&t](const char* suffix, const char* prefix) -> std::optional<std::string> {
        const size_t s = std::strlen(suffix), p = std::strlen(prefix);
        if (t.size() > s + p && t.compare(t.size() - s, s, suffix) == 0 && t.compare(0, p, prefix) == 0)
            return t.substr(p, t.size() - s - p);
        return std::nullopt;
    };
    if (IsVoltage10uV(d)) {
        if (auto n = strip("mv", "")) number = *n, perUnit = 100;
    } else if (IsFrequencyKhz(d)) {
        if (auto n = strip("mhz", "")) number = *n, perUnit = 1000;
    } else if (IsRatio(item)) {
        if (auto n = strip("", "ratio:")) number = *n, perUnit = 1;
    }
    if (number.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    if (end == number.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    const double raw = v * perUnit;
    const double offset = (raw - SignExtend24(d.minimum)) / d.step;
    const double index = std::round(offset);
    if (std::fabs(offset - index) > 1e-6) return std::nullopt;  // between two steps
    return static_cast<int64_t>(index);
}

RequestError Malformed(const std::string& why) { return {400, why}; }
RequestError Refused(const std::string& why) { return {422, why}; }

}  // namespace

std::vector<ItemCatalogueEntry> DescribeRegisteredItems() {
    std::vector<ItemCatalogueEntry> all;
    NemloEntry entry;
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        ItemCatalogueEntry e{entry, {}};
        entry.info(&e.described.descriptor);
        const ItemDescriptor& d = e.described.descriptor;
        if (d.name != nullptr) e.described.name = std::string(d.name);
        if (d.options != nullptr) {
            std::vector<std::optional<std::string>> labels;
            for (int32_t n = 0; n < d.count && n < 4096; ++n)
                labels.push_back(d.options[n] ? std::optional<std::string>(d.options[n]) : std::nullopt);
            e.described.options = std::move(labels);
        }
        all.push_back(std::move(e));
    }
    return all;
}

std::optional<ItemRange> RangeOfItem(const ItemDescriptor& d) {
    if (d.count > 0) return ItemRange{0, int64_t{d.count} - 1};
    if (d.lowerLimit != 0 || d.upperLimit != 0) return ItemRange{d.lowerLimit, d.upperLimit};
    return std::nullopt;
}

bool ItemWritable(const ItemDescriptor& d) { return (d.flags & kNotWritable) == 0; }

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
    if (!item.settings.empty()) return "mV";
    if (d.step == 0 || d.count <= 0 || d.options != nullptr) return nullptr;
    if (IsFrequencyKhz(d)) return "MHz";
    if (IsVoltage10uV(d)) return "mV";
    if (IsRatio(item)) return "ratio";
    return nullptr;
}

nlohmann::ordered_json ItemRecord(const ItemView& item) {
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
        nlohmann::ordered_json s = nlohmann::ordered_json::object();
        for (const SubSettingView& v : item.settings) {
            const int64_t mv = int64_t{SignExtend24(v.minimum)} + int64_t{v.value} * v.step;
            if (v.key == 0) s["offset_mv"] = mv;
            if (v.key == 1) s["target_mv"] = v.value == 0 ? 0 : mv;
            if (v.key == 2) s["mode"] = v.value;
        }
        j["settings"] = s;
    }
    return j;
}

std::optional<RequestError> ResolveValue(const nlohmann::json& given, const ItemView& described, int32_t& out) {
    const ItemDescriptor& d = described.descriptor;
    const auto range = RangeOfItem(d);
    int64_t v = 0;
    if (given.is_number_integer()) {
        const bool fits = given.is_number_unsigned() ? given.get<uint64_t>() <= uint64_t{INT32_MAX}
                                                     : given.get<int64_t>() >= INT32_MIN && given.get<int64_t>() <= INT32_MAX;
        if (!fits) return Refused("value " + given.dump() + " is not a 32-bit value");
        v = given.get<int64_t>();
    } else if (given.is_string()) {
        const std::string text = given.get<std::string>();
        bool found = false;
        if (described.options) {
            for (size_t i = 0; i < described.options->size() && !found; ++i)
                if ((*described.options)[i] && *(*described.options)[i] == text) v = static_cast<int64_t>(i), found = true;
        }
        if (!found) {
            const auto index = PhysicalToIndex(text, described);
            if (!index) return Refused("\"" + text + "\" is neither an option label nor a value of this item");
            v = *index;
        }
    } else {
        return Malformed("\"value\" must be a number or a text");
    }
    if (range && (v < range->min || v > range->max))
        return Refused("value " + std::to_string(v) + " is outside " + std::to_string(range->min) + ".." +
                       std::to_string(range->max));
    out = static_cast<int32_t>(v);
    return std::nullopt;
}

std::optional<RequestError> ReadSetRequest(const std::string& body, const ItemView& described, ItemSetRequest& out) {
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded()) return Malformed("the body is not valid JSON");
    if (!doc.is_object()) return Malformed("the body must be a JSON object");
    for (const auto& [key, value] : doc.items()) {
        if (key != "value" && key != "store" && key != "apply" && key != "group" && key != "settings")
            return Malformed("unknown field \"" + key + "\"");
        if ((key == "store" || key == "apply") && !value.is_boolean())
            return Malformed("\"" + key + "\" must be true or false");
    }
    const bool store = doc.value("store", true), apply = doc.value("apply", true);
    if (!store && !apply) return Refused("a set must store, apply or both");
    out.operation = (store ? OP_STORE : 0) | (apply ? OP_APPLY : 0);
    if (doc.contains("group")) {
        const auto& g = doc["group"];
        if (!g.is_number_integer() && !(g.is_string() && g.get<std::string>() == "all"))
            return Malformed("\"group\" must be a core group number or \"all\"");
        return Refused("this item has no core groups");
    }
    if (doc.contains("settings")) {
        if (!doc["settings"].is_object()) return Malformed("\"settings\" must be an object");
        return Refused("this item has no settings block");
    }
    if (!doc.contains("value")) return Malformed("the body needs a \"value\"");
    if (!ItemWritable(described.descriptor)) return Refused("the item is not writable (flags " + FlagsText(described.descriptor.flags) + ")");
    return ResolveValue(doc["value"], described, out.value);
}
