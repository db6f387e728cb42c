/*
 * Walks the registered items, keeps the visible monitor items of three known kinds, and renders
 * them as a table, a single line or JSON. One table of kinds drives both directions: an item id
 * finds its group, unit and scale, and a group finds the number of decimals to print. A reading
 * whose item failed keeps its status and has no value, and the renderers turn that into a text or
 * a null.
 */
#include "host/tunectl/sensors_view.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint32_t kMonitorGroup = 0x06;

// The kind byte of a monitor item's id, its unit, and what one unit of `value` is in it.
struct SensorKind {
    uint32_t kind;
    SensorGroup group;
    const char* unit;
    double perValue;  // temperatures come in tenths of a degree, voltages in millivolts
    int decimals;
};
constexpr std::array<SensorKind, 3> kSensorKinds = {{
    {0x03, SensorGroup::Temperature, "°C", 0.1, 1},
    {0x04, SensorGroup::Fan, "rpm", 1.0, 0},
    {0x02, SensorGroup::Voltage, "V", 0.001, 3},
}};

const SensorKind* KindOf(ItemId id) {
    // The top byte of an id is the group and the next byte the kind: 0x06030001 gives 0x06 and
    // 0x03, a temperature. The low 16 bits play no part here.
    if ((id >> 24) != kMonitorGroup) return nullptr;
    for (const SensorKind& k : kSensorKinds)
        if (((id >> 16) & 0xFF) == k.kind) return &k;
    return nullptr;
}

const SensorKind& KindOf(SensorGroup group) {
    for (const SensorKind& k : kSensorKinds)
        if (k.group == group) return k;
    return kSensorKinds[0];
}

// Success comes in two forms, plain or with the default bit added; comparing with STATUS_OK alone
// would drop the second.
bool Answered(int32_t status) { return status == STATUS_OK || status == (STATUS_OK | STATUS_DEFAULT); }

}  // namespace

std::optional<SensorReading> ToSensorReading(const ItemView& item) {
    const SensorKind* kind = KindOf(item.descriptor.id);
    if (kind == nullptr || (item.descriptor.flags & ITEM_FLAG_HIDDEN)) return std::nullopt;
    SensorReading r;
    r.id = item.descriptor.id;
    r.name = item.name.value_or(IdText(r.id));
    r.group = kind->group;
    r.status = item.status;
    r.unit = kind->unit;
    // A raw 425 becomes 42.5 °C and a raw 1199 becomes 1.199 V. After a failure the optional stays
    // empty, so a meaningless number is not shown as a reading.
    if (Answered(item.status)) r.value = item.value * kind->perValue;
    return r;
}

std::vector<SensorReading> SampleSensors() {
    std::vector<SensorReading> out;
    NemloEntry entry;
    // Entries are numbered from 0 without gaps as far as this loop is concerned: the first nonzero
    // result ends the walk.
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        ItemDescriptor d{};
        // The descriptor is fetched first, so items of other groups are passed over before
        // ReadItem is called on them.
        entry.info(&d);
        if (KindOf(d.id) == nullptr) continue;  // only the monitor's items are read
        if (auto r = ToSensorReading(ReadItem(entry))) out.push_back(*r);
    }
    return out;
}

const char* SensorGroupName(SensorGroup group) {
    switch (group) {
    case SensorGroup::Temperature: return "temperature";
    case SensorGroup::Fan: return "fan";
    case SensorGroup::Voltage: return "voltage";
    }
    return "";
}

std::string SensorValueText(const SensorReading& r) {
    if (!r.value) return "no reading (status " + StatusText(r.status) + ")";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f %s", KindOf(r.group).decimals, *r.value, r.unit);
    return buf;
}

std::string SensorTable(const std::vector<SensorReading>& readings) {
    size_t width = 0;
    for (const SensorReading& r : readings) width = std::max(width, r.name.size());
    std::string out;
    for (const char* heading : {"Temperatures", "Fans", "Voltages"}) {
        // The first letter of the heading selects the group, so headings must keep distinct
        // initials.
        const SensorGroup group = heading[0] == 'T' ? SensorGroup::Temperature
                                  : heading[0] == 'F' ? SensorGroup::Fan
                                                      : SensorGroup::Voltage;
        bool any = false;
        for (const SensorReading& r : readings) {
            if (r.group != group) continue;
            // Written at the first reading of the group, so a group without readings gets no
            // heading. The blank line comes only between groups, not at the top.
            if (!any) out += std::string(out.empty() ? "" : "\n") + heading + "\n";
            any = true;
            // The width is the longest name, so the subtraction cannot wrap. With names of 3 and 5
            // bytes the shorter is followed by 5 - 3 + 2 = 4 spaces.
            out += "  " + r.name + std::string(width - r.name.size() + 2, ' ') + SensorValueText(r) + "\n";
        }
    }
    return out;
}

std::string SensorLine(const std::vector<SensorReading>& readings) {
    std::string out;
    for (const SensorReading& r : readings) out += (out.empty() ? "" : ", ") + r.name + " " + SensorValueText(r);
    return out + "\n";
}

nlohmann::ordered_json SensorJson(const std::vector<SensorReading>& readings) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const SensorReading& r : readings) {
        nlohmann::ordered_json j;
        j["id"] = IdText(r.id);
        j["name"] = r.name;
        j["group"] = SensorGroupName(r.group);
        if (r.value) {
            // Rounded to the reading's own resolution, so 42.0 never prints as 42.00000000001.
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.*f", KindOf(r.group).decimals, *r.value);
            // Fan values have a scale of 1.0, so the cast loses nothing and prints 1360 rather
            // than 1360.0. The others are parsed back from the rounded text to stay JSON numbers,
            // not strings.
            j["value"] = r.group == SensorGroup::Fan ? nlohmann::ordered_json(static_cast<int64_t>(*r.value))
                                                      : nlohmann::ordered_json(std::strtod(buf, nullptr));
        } else {
            j["value"] = nullptr;
        }
        j["unit"] = r.unit;
        j["status"] = r.status;
        all.push_back(j);
    }
    return all;
}
