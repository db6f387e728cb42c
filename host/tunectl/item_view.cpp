/*
 * Reads registered items into ItemView records and renders those as text, JSON or a table.
 * ReadItem builds on DescribeItem, adding the status, the value and any setting records to the
 * descriptor's data. The renderers take a view, not an entry, and get the physical meaning of a
 * value from PhysicalText, which tries setting records first, then a sensor reading, then the
 * descriptor's unit and step. A view keeps the value even when the read failed, so the two have to
 * be looked at together.
 */
#include "host/tunectl/item_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/tunectl/physical_unit.h"
#include "host/tunectl/sensors_view.h"
#include "host/tunectl/value_input.h"

namespace {

// A host never trusts a descriptor's count blindly when it walks the labels.
constexpr int32_t kMaxOptionLabels = 4096;

// digits is a minimum width, so a larger value prints in full. The buffer has room for 13 digits
// after the prefix and before the terminator.
std::string Hex(uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// Only the low 24 bits count, with bit 23 as the sign: 0xFFFFCE becomes -50, and 0x01000005
// becomes 5.
int32_t SignExtend24(uint32_t v) {
    v &= 0xFFFFFF;
    return (v & 0x800000) ? static_cast<int32_t>(v | 0xFF000000u) : static_cast<int32_t>(v);
}

// The record length follows the struct, so a change to SubSettingView's layout changes how a block
// is cut up.
constexpr uint32_t kSubSettingWords = sizeof(SubSettingView) / 4;
constexpr uint32_t kBlockEnd = 0xFFFFFFFF;

// Sub-setting records up to the end word, within what the item says it wrote.
std::vector<SubSettingView> ReadSettingsBlock(const ItemStatus& status, const uint32_t* block, uint32_t capacity) {
    std::vector<SubSettingView> out;
    // The status is judged by its low byte with the default bit removed. A dataSize above the
    // capacity is refused whole, since following it would read past the buffer.
    if ((status.status & 0xFF & ~STATUS_DEFAULT) != STATUS_OK || status.dataSize > capacity) return out;
    const uint32_t words = status.dataSize / 4;
    // The length test comes before block[w] is read, so an incomplete record at the end is dropped
    // without being touched.
    for (uint32_t w = 0; w + kSubSettingWords <= words && block[w] != kBlockEnd; w += kSubSettingWords) {
        SubSettingView v;
        std::memcpy(&v, block + w, sizeof v);
        out.push_back(v);
    }
    return out;
}


}  // namespace

// Calls info only, so the status, value and settings of the view keep their initial values.
ItemView DescribeItem(const NemloEntry& entry) {
    ItemView item;
    entry.info(&item.descriptor);
    const ItemDescriptor& d = item.descriptor;
    if (d.name != nullptr) item.name = std::string(d.name);
    if (d.options != nullptr) {
        std::vector<std::optional<std::string>> labels;
        // A missing label keeps its place as an empty optional, so a position in the list is still
        // the option's index. A negative count gives an empty list.
        for (int32_t i = 0; i < std::min(d.count, kMaxOptionLabels); ++i)
            labels.push_back(d.options[i] ? std::optional<std::string>(d.options[i]) : std::nullopt);
        item.options = std::move(labels);
    }
    return item;
}

ItemView ReadItem(const NemloEntry& entry) {
    ItemView item = DescribeItem(entry);
    // Items that answer with a block (internal voltages) fill this one; it starts as an
    // ended block, so an item that writes nothing leaves no records.
    uint32_t block[64];
    // All ones in every word means that each possible record start already reads as kBlockEnd.
    std::memset(block, 0xFF, sizeof block);
    ItemStatus status{};
    status.data = block;
    status.dataSize = sizeof block;
    entry.get(&status);
    item.status = status.status;
    item.value = status.value;
    item.settings = ReadSettingsBlock(status, block, sizeof block);
    return item;
}

std::vector<ItemView> ReadAllItems() {
    std::vector<ItemView> items;
    NemloEntry entry;
    // Items come out in registry order, and the walk ends at the first index that NemloEntryAt
    // does not answer with 0.
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) items.push_back(ReadItem(entry));
    return items;
}

// Asks each entry for its descriptor until the id matches, so of two entries with the same id the
// first is returned.
std::optional<NemloEntry> FindEntry(ItemId id) {
    NemloEntry entry;
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        ItemDescriptor d{};
        entry.info(&d);
        if (d.id == id) return entry;
    }
    return std::nullopt;
}

std::string IdText(ItemId id) { return Hex(id, 8); }

std::string StatusText(int32_t status) {
    switch (status) {
    case STATUS_FAILED: return "0 failed";
    case STATUS_OK: return "1 ok";
    case STATUS_UNSUPPORTED: return "2 unsupported";
    case STATUS_OK | STATUS_DEFAULT: return "0x21 ok,default";
    case STATUS_BUFFER_TOO_SMALL: return "0x40 buffer too small";
    case STATUS_OUT_OF_RANGE: return "0x80 out of range";
    case STATUS_NO_ANSWER: return "-1 no answer";
    // An unnamed status is shown as its unsigned bits: -2 becomes 0xFFFFFFFE.
    default: return Hex(static_cast<uint32_t>(status), 2);
    }
}

std::string FlagsText(uint32_t flags) {
    std::string s;
    auto add = [&s](const char* t) { s += s.empty() ? t : std::string(" ") + t; };
    if (flags & ITEM_FLAG_HIDDEN) add("H");
    if (flags & ITEM_FLAG_READONLY) add("R");
    if (flags & ITEM_FLAG_BIT27) add("B27");
    if (flags & ITEM_FLAG_INTERNAL) add("I");
    if (flags & ITEM_FLAG_BIT25) add("B25");
    // Bits without a letter of their own are gathered and printed as one hex number, so no set bit
    // goes unshown.
    const uint32_t other = flags & ~(ITEM_FLAG_HIDDEN | ITEM_FLAG_READONLY | ITEM_FLAG_BIT27 | ITEM_FLAG_INTERNAL |
                                     ITEM_FLAG_BIT25);
    if (other) add(Hex(other, 8).c_str());
    return s.empty() ? "-" : s;
}

// Minimum plus index times step, computed in 64 bits so the product cannot overflow: minimum
// 0xFFFFCE (-50), step 5 and index 3 give -35. Items with labels, without a step or without a
// count have no such value. The index is not checked against count.
std::optional<int64_t> PhysicalValue(const ItemDescriptor& d, int32_t index) {
    if (d.step == 0 || d.count <= 0 || d.options != nullptr) return std::nullopt;
    return int64_t{SignExtend24(d.minimum)} + int64_t{index} * d.step;
}

std::optional<std::string> PhysicalText(const ItemView& item) {
    const ItemDescriptor& d = item.descriptor;
    if (!item.settings.empty()) {
        // Offset (key 0), target (key 1, index 0 = the processor's own) and mode (key 2), in mV.
        std::string text;
        for (const SubSettingView& s : item.settings) {
            const int64_t mv = int64_t{SignExtend24(s.minimum)} + int64_t{s.value} * s.step;
            std::string part;
            if (s.key == 0) part = "offset " + std::to_string(mv) + " mV";
            if (s.key == 1) part = s.value == 0 ? "target auto" : "target " + std::to_string(mv) + " mV";
            if (s.key == 2) part = "mode " + std::to_string(s.value);
            // A record with another key adds nothing, so the text can be empty although a value is
            // returned. WantedText tests for that.
            if (!part.empty()) text += (text.empty() ? "" : ", ") + part;
        }
        return text;
    }
    // A monitor item's value is the reading itself: as the sensors command shows it.
    if (const auto reading = ToSensorReading(item)) return SensorValueText(*reading);
    const auto unit = UnitOf(d);
    const auto p = PhysicalValue(d, item.value);
    // Both a unit and a computed value are needed; with either one absent the caller gets nothing
    // and shows the bare index.
    if (!unit || !p) return std::nullopt;
    return PhysicalValueText(*unit, *p);
}

std::string ReadBackText(const ItemView& item) {
    if (item.status != STATUS_OK && item.status != (STATUS_OK | STATUS_DEFAULT))
        return "cannot be read back (" + StatusText(item.status) + "), so what it holds is not known";
    const auto physical = PhysicalText(item);
    return "reads " + std::to_string(item.value) + (physical ? " (" + *physical + ")" : "");
}

// The ordered type keeps keys in the order they are assigned, so moving a line moves its key in
// the output. A missing name, option list or physical text is written as null, while the two
// settings keys appear only when there are records.
nlohmann::ordered_json ItemJson(const ItemView& item) {
    const ItemDescriptor& d = item.descriptor;
    nlohmann::ordered_json j;
    j["id"] = IdText(d.id);
    j["name"] = item.name ? nlohmann::ordered_json(*item.name) : nlohmann::ordered_json(nullptr);
    j["flags"] = d.flags;
    j["defaultValue"] = d.defaultValue;
    // Written as the descriptor holds it, without the sign extension that PhysicalValue applies.
    j["minimum"] = d.minimum;
    j["step"] = d.step;
    j["count"] = d.count;
    if (item.options) {
        nlohmann::ordered_json labels = nlohmann::ordered_json::array();
        for (const auto& l : *item.options) labels.push_back(l ? nlohmann::ordered_json(*l) : nlohmann::ordered_json(nullptr));
        j["options"] = labels;
    } else {
        j["options"] = nullptr;
    }
    j["lowerLimit"] = d.lowerLimit;
    j["upperLimit"] = d.upperLimit;
    j["status"] = item.status;
    j["value"] = item.value;
    const auto physical = PhysicalText(item);
    j["physical"] = physical ? nlohmann::ordered_json(*physical) : nlohmann::ordered_json(nullptr);
    if (!item.settings.empty()) {
        // An internal voltage's settings by name, as written and as the indexes the item takes.
        j["settings"] = SettingsJson(item, true);
        j["settingIndexes"] = SettingsJson(item, false);
    }
    return j;
}

namespace {

// Columns line up by what a terminal shows: UTF-8 continuation bytes take no room ("°C").
size_t Shown(const std::string& s) {
    // "°C" is three bytes but counts as two, because the second byte of the degree sign is a
    // continuation byte.
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string RangeCell(const ItemDescriptor& d) {
    // Explicit limits win as soon as either is non-zero. Otherwise the range follows the count: 16
    // gives 0..15.
    if (d.lowerLimit != 0 || d.upperLimit != 0) return std::to_string(d.lowerLimit) + ".." + std::to_string(d.upperLimit);
    if (d.count > 0) return "0.." + std::to_string(d.count - 1);
    return "-";
}

}  // namespace

// labels runs parallel to items by position; it may be shorter, and an empty label adds nothing.
std::string ItemTable(const std::vector<ItemView>& items, bool record, const std::vector<std::string>& labels) {
    std::vector<std::string> header = {"Id", "Name", "Value", "Physical", "Range", "Flags", "Status"};
    // Puts Default between Range and Flags. The rows insert their cell at the same position below,
    // and the two must stay in step.
    if (record) header.insert(header.begin() + 5, "Default");
    std::vector<std::vector<std::string>> rows;
    for (size_t n = 0; n < items.size(); ++n) {
        const ItemView& item = items[n];
        const ItemDescriptor& d = item.descriptor;
        std::string name = item.name.value_or("-");
        if (n < labels.size() && !labels[n].empty()) name += " [" + labels[n] + "]";
        std::vector<std::string> row = {IdText(d.id), name, std::to_string(item.value), PhysicalText(item).value_or("-"),
                                        RangeCell(d), FlagsText(d.flags), StatusText(item.status)};
        if (record) row.insert(row.begin() + 5, std::to_string(d.defaultValue));
        rows.push_back(row);
    }
    std::vector<size_t> width(header.size());
    // Widths are settled over the header and all rows before any line is written. Each row needs
    // as many cells as the header, because r[c] is not checked.
    for (size_t c = 0; c < header.size(); ++c) {
        width[c] = Shown(header[c]);
        for (const auto& r : rows) width[c] = std::max(width[c], Shown(r[c]));
    }
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) {
        std::string l;
        for (size_t c = 0; c < cells.size(); ++c) {
            l += cells[c];
            // A cell 5 wide in a column 8 wide gets 5 spaces: 3 to fill the column and 2 as the
            // gap. The subtraction cannot wrap, since the width is the largest in its column.
            if (c + 1 < cells.size()) l += std::string(width[c] - Shown(cells[c]) + 2, ' ');
        }
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out += l + "\n";
    };
    line(header);
    for (const auto& r : rows) line(r);
    return out;
}

std::string ItemDetails(const ItemView& item) {
    std::string out;
    if (item.options) {
        out += "Options:\n";
        for (size_t i = 0; i < item.options->size(); ++i)
            out += "  " + std::to_string(i) + "  " + (*item.options)[i].value_or("(no label)") + "\n";
    }
    if (!item.settings.empty()) {
        out += "Settings:\n";
        for (const SubSettingView& s : item.settings) {
            // A copy holding just this record makes PhysicalText describe one setting instead of
            // the whole list.
            ItemView one = item;
            one.settings = {s};
            const int64_t low = SignExtend24(s.minimum);
            // The highest index is count - 1: minimum -100, step 10 and count 21 end at 100.
            const int64_t high = low + int64_t{s.count - 1} * s.step;
            std::string name = s.key == 0 ? "offset" : s.key == 1 ? "target" : s.key == 2 ? "mode" : "key " + std::to_string(s.key);
            // The target's millivolts start one step above the minimum, because its index 0 stands
            // for auto.
            std::string range = s.key == 2 ? "0..1" : s.key == 1 ? "auto, " + std::to_string(low + s.step) + ".." + std::to_string(high) + " mV"
                                                                 : std::to_string(low) + ".." + std::to_string(high) + " mV";
            std::string shown = PhysicalText(one).value_or("-");
            // PhysicalText puts the setting's name first, and the row prints it already, so
            // "target auto" is cut to "auto".
            if (shown.rfind(name + " ", 0) == 0) shown.erase(0, name.size() + 1);
            // Pads the name to eight columns: "mode" gets four spaces. Capping the length at 7
            // leaves at least one space and keeps the unsigned subtraction from wrapping for a
            // longer name.
            out += "  " + name + std::string(8 - std::min<size_t>(name.size(), 7), ' ') + shown + "  (index " +
                   std::to_string(s.value) + " of 0.." + std::to_string(s.count - 1) + (s.key == 2 ? "" : ": " + range) +
                   ")\n";
        }
    }
    return out;
}

// Explains the letters and codes that FlagsText and StatusText produce, so a change in either has
// to be repeated here.
std::string ItemLegend() {
    return "Flags: H hidden (listed with --all), R read-only, I internal, B27 and B25 descriptor bits 27 and 25.\n"
           "Status: 1 ok, 0x21 ok,default (the value is the item's default), 0 failed, 2 unsupported, "
           "0x40 buffer too small, 0x80 out of range, -1 no answer.\n";
}
