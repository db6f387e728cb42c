/*
 * Turns a typed text or a JSON value into the SetValue to send for one item, or into a refusal
 * that names the item. The item's id picks the path: setting-list items go through key=value pairs
 * to FromSettings and SettingIndex, while the others try an integer, then a label, then a quantity
 * with its unit. JSON strings and objects are reduced to the same text and pairs, so both entry
 * points obey the same checks. The raw flag lifts range checks only; a text that cannot be read,
 * or that falls between two steps, is refused either way. SettingsJson goes the other way, from a
 * settings block to named values.
 */
#include "host/tunectl/value_input.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <sstream>

#include "host/common/numbers.h"
#include "host/tunectl/physical_unit.h"
#include "host/tunectl/value_rule.h"

namespace {

// The internal-voltage items: their values travel as a setting list.
constexpr ItemId kSettingListItems[] = {0x030D0012, 0x030D0022, 0x030D0026, 0x030D0028};

// These keys double as indexes into kSettingNames, so the two lines must keep the same order.
// SettingsJson also relies on kMode being the highest key.
constexpr uint32_t kOffset = 0, kTarget = 1, kMode = 2;
constexpr const char* kSettingNames[] = {"offset", "target", "mode"};
// Setting-list values are millivolts.
constexpr PhysicalUnit kSettingMillivolts{PhysicalUnit::Form::Quantity, "mV", "V", -3, -3};

// Reads the low 24 bits as a two's complement number, dropping bits 24 to 31 first: 0xFFFFCE gives
// -50 and 0x0003E8 gives 1000.
int32_t SignExtend24(uint32_t v) {
    v &= 0xFFFFFF;
    return (v & 0x800000) ? static_cast<int32_t>(v | 0xFF000000u) : static_cast<int32_t>(v);
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Named(const ItemView& item) { return IdText(item.descriptor.id) + " " + item.name.value_or("(no name)"); }

ValueInput Refuse(const ItemView& item, const std::string& why) { return {std::nullopt, Named(item) + ": " + why}; }

ValueInput Accept(int64_t value) {
    SetValue v;
    // Values above INT32_MAX keep their bit pattern, so 0xFFFFFFFF is stored as -1. Callers must
    // have checked that the value fits in 32 bits.
    v.value = static_cast<int32_t>(value);
    return {v, ""};
}

// An index or raw value in the rule (or anywhere in 32 bits with `raw`).
ValueInput Checked(const ItemView& item, int64_t value, bool raw) {
    // Refusal's message already starts with the id and name, so it is returned as it is instead of
    // going through Refuse.
    if (!raw)
        if (auto why = Refusal(item.descriptor, item.name ? item.name->c_str() : nullptr, value))
            return {std::nullopt, *why};
    // Signed and unsigned spellings both pass: -1 and 4294967295 end up as the same word.
    if (value < INT32_MIN || value > UINT32_MAX) return Refuse(item, std::to_string(value) + " is not a 32-bit value");
    return Accept(value);
}

std::vector<std::pair<int32_t, std::string>> Labels(const ItemView& item) {
    std::vector<std::pair<int32_t, std::string>> labels;
    // Indexes without a label are skipped but still counted, so labels at 0 and 2 keep those
    // numbers.
    if (item.options)
        for (size_t i = 0; i < item.options->size(); ++i)
            if ((*item.options)[i]) labels.push_back({static_cast<int32_t>(i), *(*item.options)[i]});
    return labels;
}

// The forms this item's value is written in, for a refusal.
std::string Forms(const ItemView& item) {
    const ItemDescriptor& d = item.descriptor;
    std::string forms = "an index " + RuleText(d, RuleOf(d));
    if (const auto labels = Labels(item); !labels.empty()) {
        forms += ", or a label:";
        for (size_t i = 0; i < labels.size(); ++i) forms += (i ? ", " : " ") + labels[i].second;
    }
    if (const auto unit = UnitOf(d)) forms += ", or " + UnitForms(*unit);
    return forms;
}

// A label, matched whole and case-insensitively first, then as the one label it begins.
std::optional<ValueInput> FromLabel(const ItemView& item, const std::string& text) {
    const auto labels = Labels(item);
    if (labels.empty()) return std::nullopt;
    const std::string wanted = Lower(text);
    // The whole-label pass comes first so that a label which also begins a longer one can still be
    // chosen.
    for (const auto& [index, label] : labels)
        if (Lower(label) == wanted) return Accept(index);
    std::vector<std::pair<int32_t, std::string>> begun;
    // An empty text would count as the beginning of every label, hence the check. rfind with
    // position 0 tests only the start of the label.
    for (const auto& l : labels)
        if (!wanted.empty() && Lower(l.second).rfind(wanted, 0) == 0) begun.push_back(l);
    if (begun.size() == 1) return Accept(begun[0].first);
    if (begun.size() > 1) {
        std::string names;
        for (size_t i = 0; i < begun.size(); ++i) names += (i ? ", " : "") + begun[i].second;
        return Refuse(item, "\"" + text + "\" is ambiguous: it begins " + names);
    }
    // No label fits, which is not yet a refusal: the caller goes on to try the text as a physical
    // value.
    return std::nullopt;
}

// A physical value with its unit, as the index that stands for it.
std::optional<ValueInput> FromPhysical(const ItemView& item, const std::string& text, bool raw) {
    const ItemDescriptor& d = item.descriptor;
    const auto unit = UnitOf(d);
    if (!unit) return std::nullopt;
    const auto physical = ParsePhysical(*unit, text);
    if (!physical) return std::nullopt;
    const int64_t offset = *physical - SignExtend24(d.minimum);
    // No index stands for a value between two steps, so raw does not help here. With a minimum of
    // 1000 and a step of 5, 1012 leaves a remainder of 2 and is refused, while 1010 becomes index
    // 2.
    if (offset % d.step != 0)
        return Refuse(item, "\"" + text + "\" is not on its steps: " + PhysicalValueText(*unit, SignExtend24(d.minimum)) +
                                " and every " + PhysicalValueText(*unit, d.step) + " from there");
    const int64_t index = offset / d.step;
    // The range is tested here so that the message can quote the text as written beside its index.
    // Checked is then called with raw set, which leaves it only the 32-bit test.
    if (!raw && !Accepts(RuleOf(d), index))
        return Refuse(item, "\"" + text + "\" (index " + std::to_string(index) + ") is outside " + RuleText(d, RuleOf(d)));
    return Checked(item, index, true);
}

// Returns null when the block has no entry for the key; the pointer is into item.settings and
// lives no longer than that.
const SubSettingView* SubSetting(const ItemView& item, uint32_t key) {
    for (const SubSettingView& s : item.settings)
        if (s.key == key) return &s;
    return nullptr;
}

// One key's value of a setting list: an index as it is, millivolts ("-50mV", "1.25V") through the
// block's own minimum and step, "auto" for the processor's own target.
std::optional<int32_t> SettingIndex(const ItemView& item, uint32_t key, const std::string& text, bool raw,
                                    std::string& why) {
    const std::string name = kSettingNames[key];
    const SubSettingView* s = SubSetting(item, key);
    int64_t index = 0;
    // A bare integer is taken as an index, not as millivolts: offset=50 means index 50.
    const bool plain = host::ParseInteger(text, INT32_MIN, INT32_MAX, index);
    if (!plain && key == kTarget && Lower(text) == "auto") return 0;
    if (!plain && key != kMode) {
        const auto mv = ParsePhysical(kSettingMillivolts, text);
        if (!mv) {
            why = name + " \"" + text + "\" is neither an index nor millivolts (such as " + name + "=" +
                  (key == kOffset ? "-50mV" : "1250mV") + ")";
            return std::nullopt;
        }
        // Converting millivolts needs the block's minimum and step; a plain index can still be
        // given without them.
        if (s == nullptr) {
            why = "its settings cannot be read, so " + name + " in millivolts cannot be converted; give the index";
            return std::nullopt;
        }
        const int64_t low = SignExtend24(s->minimum);
        // This comes before the step and range tests, which 0 mV would usually fail: with a
        // minimum of 250 it lies below the first target.
        if (key == kTarget && *mv == 0) return 0;  // 0 mV: the processor's own target
        if ((*mv - low) % s->step != 0) {
            why = name + " " + std::to_string(*mv) + " mV is not on its steps of " + std::to_string(s->step) + " mV";
            return std::nullopt;
        }
        // Target index 0 means auto, so the first real target is one step above the minimum. With
        // a minimum of 250, a step of 1 and a count of 1001, targets run from 251 to 1250 mV.
        const int64_t first = key == kTarget ? low + s->step : low, last = low + int64_t{s->count - 1} * s->step;
        if (!raw && (*mv < first || *mv > last)) {
            why = name + " " + std::to_string(*mv) + " mV is outside " + std::to_string(first) + ".." +
                  std::to_string(last) + " mV" + (key == kTarget ? " (or auto)" : "");
            return std::nullopt;
        }
        // With a minimum of -999 and a step of 1, -50 mV becomes index 949.
        index = (*mv - low) / s->step;
    } else if (!plain) {
        why = "mode \"" + text + "\" is not 0 or 1";
        return std::nullopt;
    }
    // This catches plain indexes, which skipped the millivolt range test above.
    if (!raw && s != nullptr && (index < 0 || index >= s->count)) {
        why = name + " index " + std::to_string(index) + " is outside 0.." + std::to_string(s->count - 1);
        return std::nullopt;
    }
    // Without a block, mode is the one key whose range is still known; a plain offset or target
    // index passes unchecked.
    if (!raw && s == nullptr && key == kMode && index != 0 && index != 1) {
        why = "mode " + std::to_string(index) + " is not 0 or 1";
        return std::nullopt;
    }
    return static_cast<int32_t>(index);
}

std::optional<uint32_t> SettingKey(const std::string& name) {
    for (uint32_t k = 0; k < std::size(kSettingNames); ++k)
        if (Lower(name) == kSettingNames[k]) return k;
    return std::nullopt;
}

ValueInput FromSettings(const ItemView& item, const std::vector<std::pair<std::string, std::string>>& pairs,
                        bool raw) {
    const std::string forms = "a setting list such as offset=-50mV target=1250mV mode=1 (any of the three keys)";
    if (pairs.empty()) return Refuse(item, "takes " + forms);
    SetValue v;
    v.hasSettings = true;
    // The first bad pair refuses the whole list, so a partly read list is not returned.
    for (const auto& [name, text] : pairs) {
        const auto key = SettingKey(name);
        if (!key) return Refuse(item, "\"" + name + "\" is not a setting; it takes " + forms);
        // Comparing keys instead of names also catches a repeat in different case, such as
        // Offset=1 offset=2.
        if (std::any_of(v.settings.begin(), v.settings.end(), [&](const SettingPair& p) { return p.key == *key; }))
            return Refuse(item, std::string(kSettingNames[*key]) + " is given twice");
        std::string why;
        const auto index = SettingIndex(item, *key, text, raw, why);
        if (!index) return Refuse(item, why);
        v.settings.push_back({*key, *index});
    }
    // The pairs may be written in any order; SetValue promises key order, so mode=1 offset=3 is
    // stored as keys 0 and 2.
    std::sort(v.settings.begin(), v.settings.end(), [](const SettingPair& a, const SettingPair& b) { return a.key < b.key; });
    return {v, ""};
}

}  // namespace

bool TakesSettingList(ItemId id) {
    return std::find(std::begin(kSettingListItems), std::end(kSettingListItems), id) != std::end(kSettingListItems);
}

const char* SettingName(uint32_t key) { return key < std::size(kSettingNames) ? kSettingNames[key] : "?"; }

ValueInput ParseValueText(const ItemView& item, const std::string& text, bool raw) {
    if (TakesSettingList(item.descriptor.id)) {
        std::vector<std::pair<std::string, std::string>> pairs;
        std::istringstream words(text);
        // Words are split at white space, so "offset=-50 mV" leaves "mV" as a word without '=' and
        // is refused. A blank text yields no pairs, which FromSettings refuses.
        for (std::string w; words >> w;) {
            const size_t eq = w.find('=');
            if (eq == std::string::npos) {
                return Refuse(item, "\"" + w +
                                        "\" is not key=value; it takes a setting list such as offset=-50mV "
                                        "target=1250mV mode=1 (any of the three keys)");
            }
            pairs.push_back({w.substr(0, eq), w.substr(eq + 1)});
        }
        return FromSettings(item, pairs, raw);
    }
    int64_t number = 0;
    // The bounds are far wider than 32 bits so that 5000000000 is refused as out of range instead
    // of as unreadable. Numbers come before labels, so a label made of digits is not matched by
    // typing it; the digits count as an index.
    if (host::ParseInteger(text, INT64_MIN / 2, INT64_MAX / 2, number)) return Checked(item, number, raw);
    if (auto labelled = FromLabel(item, text)) return *labelled;
    if (auto physical = FromPhysical(item, text, raw)) return *physical;
    if (!RuleOf(item.descriptor).ranged && !item.options && !UnitOf(item.descriptor))
        return Refuse(item, "\"" + text + "\" is not a 32-bit value (decimal or 0x hex, - for negative)");
    return Refuse(item, "\"" + text + "\" is not a value it takes; give " + Forms(item));
}

ValueInput ParseValueJson(const ItemView& item, const nlohmann::json& value, bool raw) {
    if (value.is_number_integer()) {
        // An unsigned value above INT64_MAX would turn negative in get<int64_t>():
        // 18446744073709551615 would read as -1 and could pass as a valid word.
        const bool fits = !value.is_number_unsigned() || value.get<uint64_t>() <= uint64_t{INT64_MAX};
        if (!fits) return Refuse(item, value.dump() + " is not a 32-bit value");
        if (TakesSettingList(item.descriptor.id))
            return Refuse(item, "takes a setting list (an object of offset, target and mode), not a number");
        return Checked(item, value.get<int64_t>(), raw);
    }
    if (value.is_string()) return ParseValueText(item, value.get<std::string>(), raw);
    if (value.is_object() && TakesSettingList(item.descriptor.id)) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& [name, v] : value.items()) {
            if (!v.is_string() && !v.is_number_integer())
                return Refuse(item, "setting \"" + name + "\" is neither a number nor a text");
            // Integers become text and so take the plain index branch of SettingIndex, just as
            // offset=949 does when typed.
            pairs.push_back({name, v.is_string() ? v.get<std::string>() : std::to_string(v.get<int64_t>())});
        }
        return FromSettings(item, pairs, raw);
    }
    // Fractional numbers, booleans, null and arrays end here, as do objects for items that take no
    // setting list.
    return Refuse(item, value.dump() + " is not a value it takes; give " + Forms(item));
}

nlohmann::ordered_json SettingsJson(const ItemView& item, bool physical) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const SubSettingView& s : item.settings) {
        // Keys above mode have no entry in kSettingNames.
        if (s.key > kMode) continue;
        const int64_t mv = int64_t{SignExtend24(s.minimum)} + int64_t{s.value} * s.step;
        if (!physical || s.key == kMode) j[kSettingNames[s.key]] = s.value;
        else if (s.key == kTarget && s.value == 0) j[kSettingNames[s.key]] = "auto";
        else j[kSettingNames[s.key]] = std::to_string(mv) + " mV";
    }
    return j;
}
