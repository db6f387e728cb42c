#include "host/tunectl/sensors_view.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "host/common/colour_output.h"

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
    const SensorLimits limits = AdvertisedLimits(item.descriptor, kind->group);
    if (limits.min) r.min = *limits.min * kind->perValue;
    if (limits.max) r.max = *limits.max * kind->perValue;
    if (Answered(item.status)) {
        r.value = item.value * kind->perValue;
        r.alarm = PastLimits(limits, item.value);
    }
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

namespace {

// A limit as the readings' tools print one: signed for temperatures and voltages.
std::string LimitText(const SensorReading& r, double limit) {
    const SensorKind& kind = KindOf(r.group);
    char buf[48];
    std::snprintf(buf, sizeof buf, r.group == SensorGroup::Fan ? "%.*f %s" : "%+.*f %s", kind.decimals, limit, r.unit);
    return buf;
}

// Rounded to the reading's own resolution, so 42.0 never prints as 42.00000000001.
nlohmann::ordered_json NumberJson(SensorGroup group, std::optional<double> v) {
    if (!v) return nullptr;
    if (group == SensorGroup::Fan) return static_cast<int64_t>(*v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", KindOf(group).decimals, *v);
    return std::strtod(buf, nullptr);
}

// Columns on a terminal: the degree sign is two bytes and one column.
size_t Columns(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string Padded(const std::string& text, size_t width, bool right = false) {
    const size_t columns = Columns(text);
    const std::string pad(width > columns ? width - columns : 0, ' ');
    return right ? pad + text : text + pad;
}

}  // namespace

std::string SensorLimitsText(const SensorReading& r) {
    if (r.group == SensorGroup::Temperature && r.max) return "(high = " + LimitText(r, *r.max) + ")";
    if (r.min && r.max) return "(min = " + LimitText(r, *r.min) + ", max = " + LimitText(r, *r.max) + ")";
    if (r.min) return "(min = " + LimitText(r, *r.min) + ")";
    if (r.max) return "(max = " + LimitText(r, *r.max) + ")";
    return "";
}

bool AnyAlarm(const std::vector<SensorReading>& readings) {
    for (const SensorReading& r : readings)
        if (r.alarm.value_or(false)) return true;
    return false;
}

std::string SensorTable(const std::vector<SensorReading>& readings, bool colour) {
    size_t nameWidth = 0, valueWidth = 0;
    for (const SensorReading& r : readings) {
        nameWidth = std::max(nameWidth, Columns(r.name));
        if (r.value) valueWidth = std::max(valueWidth, Columns(SensorValueText(r)));
    }
    std::string out;
    for (const char* heading : {"Temperatures", "Fans", "Voltages"}) {
        const SensorGroup group = heading[0] == 'T' ? SensorGroup::Temperature
                                  : heading[0] == 'F' ? SensorGroup::Fan
                                                      : SensorGroup::Voltage;
        // The alarms of a group line up after its longest limits.
        size_t limitsWidth = 0;
        for (const SensorReading& r : readings)
            if (r.group == group) limitsWidth = std::max(limitsWidth, Columns(SensorLimitsText(r)));
        bool any = false;
        for (const SensorReading& r : readings) {
            if (r.group != group) continue;
            if (!any) out += std::string(out.empty() ? "" : "\n") + heading + "\n";
            any = true;
            // Values right-aligned and limits in one column, as long as there is a reading to line up.
            std::string line = "  " + Padded(r.name, nameWidth + 2) + Padded(SensorValueText(r), r.value ? valueWidth : 0, true);
            const std::string limits = SensorLimitsText(r);
            if (r.alarm.value_or(false))
                line += "  " + Padded(limits, limitsWidth) + "  " + host::AlarmColoured("ALARM", colour);
            else if (r.value && !limits.empty())
                line += "  " + limits;
            out += line + "\n";
        }
    }
    return out;
}

std::string SensorLine(const std::vector<SensorReading>& readings) {
    std::string out;
    for (const SensorReading& r : readings) {
        out += (out.empty() ? "" : ", ") + r.name + " " + SensorValueText(r);
        if (r.alarm.value_or(false)) out += " ALARM " + SensorLimitsText(r);
    }
    return out + "\n";
}

nlohmann::ordered_json SensorJson(const std::vector<SensorReading>& readings) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const SensorReading& r : readings) {
        nlohmann::ordered_json j;
        j["id"] = IdText(r.id);
        j["name"] = r.name;
        j["group"] = SensorGroupName(r.group);
        j["value"] = NumberJson(r.group, r.value);
        j["unit"] = r.unit;
        j["status"] = r.status;
        j["min"] = NumberJson(r.group, r.min);
        j["max"] = NumberJson(r.group, r.max);
        j["alarm"] = r.alarm ? nlohmann::ordered_json(*r.alarm) : nlohmann::ordered_json(nullptr);
        all.push_back(j);
    }
    return all;
}
