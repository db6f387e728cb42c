/*
 * Makes one set on an item, then reads the item again to compare what it holds with what was
 * asked. RunSet gives a plain item a single call; for an item with a select item it stages each
 * group, commits, and only then reads the groups back. CallSet makes each call and logs it as a
 * step. The selected group is state in the select item that outlives a call, so each ratio call
 * relies on the select call just before it.
 */
#include "host/tunectl/item_set.h"

#include <algorithm>

namespace {

struct RatioSelect {
    ItemId ratio, select;
};
// Which select item names the core group of which ratio item.
constexpr RatioSelect kRatioSelects[] = {
    {0x03060013, 0x030600F0},  // "Performance Core Ratio": "Physical performance core select"
    {0x030600F9, 0x030600F0},  // "Default Performance Core Ratio" reads by the same group
    {0x03060015, 0x030600F5},  // "Efficient Core Ratio": "Physical efficient core select"
};
constexpr int32_t kCommit = 0xFF;
constexpr uint32_t kListEnd = 0xFFFFFFFF;

// The default bit may stand beside ok, as in 0x21; any other status counts as a failure.
bool Ok(int32_t status) { return status == STATUS_OK || status == (STATUS_OK | STATUS_DEFAULT); }

// The list lives only as long as this call, so status.data points to valid words only while
// entry.set runs.
int32_t CallSet(const NemloEntry& entry, ItemId id, const SetValue& value, uint32_t operation,
                std::vector<SetStep>& steps) {
    // The setting list: (key, value) pairs and the end pair.
    std::vector<uint32_t> list;
    // Two settings make three pairs with the end pair: six words, so dataSize is 24.
    for (const SettingPair& p : value.settings) list.insert(list.end(), {p.key, static_cast<uint32_t>(p.value)});
    list.insert(list.end(), {kListEnd, 0});
    ItemStatus status{};
    status.value = value.value;
    status.operation = operation;
    // A plain value leaves data and dataSize as initialised; the end pair built above is then not
    // sent.
    if (value.hasSettings) {
        status.data = list.data();
        status.dataSize = static_cast<uint32_t>(list.size() * sizeof(uint32_t));
    }
    entry.set(&status);
    steps.push_back({id, value.value, operation, status.status});
    return status.status;
}

// A group is selected by an ordinary set of the select item with the group number as its value.
// The commit uses the same path with kCommit as the group.
int32_t SelectGroup(const NemloEntry& select, ItemId selectId, int32_t group, uint32_t operation,
                    std::vector<SetStep>& steps) {
    SetValue v;
    v.value = group;
    return CallSet(select, selectId, v, operation, steps);
}

// Works on a copy, so the item's own descriptor translates an index other than the one it holds
// now.
std::string Shown(const ItemView& item, int32_t value) {
    ItemView as = item;
    as.value = value;
    const auto physical = PhysicalText(as);
    return std::to_string(value) + (physical ? " (" + *physical + ")" : "");
}

// What the item read back holds, as WantedText says what was asked.
std::string HeldText(const ItemView& after) {
    if (after.settings.empty()) return Shown(after, after.value);
    return PhysicalText(after).value_or("");
}

// Whether the item read back holds what was sent, and the warning when it does not.
ReadBack Compare(const ItemView& after, int group, const SetValue& wanted) {
    ReadBack r;
    r.group = group;
    r.item = after;
    r.readable = Ok(after.status);
    r.text = ReadBackText(after);
    r.held = Holds(after, wanted);
    return r;
}

}  // namespace

// Keys the item reports but the request does not name are ignored, while a requested key missing
// from the item counts as not held.
bool Holds(const ItemView& after, const SetValue& wanted) {
    if (!Ok(after.status)) return false;
    if (!wanted.hasSettings) return after.value == wanted.value;
    for (const SettingPair& p : wanted.settings) {
        const auto it = std::find_if(after.settings.begin(), after.settings.end(),
                                     [&](const SubSettingView& s) { return s.key == p.key; });
        if (it == after.settings.end() || it->value != p.value) return false;
    }
    return true;
}

bool SetResult::Succeeded() const { return found && Ok(status); }

std::optional<ItemId> CoreSelectOf(ItemId id) {
    for (const RatioSelect& r : kRatioSelects)
        if (r.ratio == id) return r.select;
    return std::nullopt;
}

// Also 0 for an item that has no select item, so 0 covers both cases.
int GroupCount(ItemId ratio) {
    const auto select = CoreSelectOf(ratio);
    if (!select) return 0;
    const auto entry = FindEntry(*select);
    if (!entry) return 0;
    ItemDescriptor d{};
    entry->info(&d);
    return d.count;
}

ItemView ReadGroup(const NemloEntry& ratio, int group) {
    ItemDescriptor d{};
    ratio.info(&d);
    const auto selectId = CoreSelectOf(d.id);
    const auto select = selectId ? FindEntry(*selectId) : std::nullopt;
    // Without a registered select item the group has no meaning here and the item is read as it
    // stands.
    if (!select) return ReadItem(ratio);
    // The select calls made for reading are kept out of the steps that a set reports.
    std::vector<SetStep> ignored;
    SelectGroup(*select, *selectId, group, OP_STORE | OP_APPLY, ignored);
    ItemView item = ReadItem(ratio);
    SelectGroup(*select, *selectId, 0, OP_STORE | OP_APPLY, ignored);
    return item;
}

// Renders the requested keys one at a time: the wanted index goes into a copy of the item's
// record, the other records are dropped, and PhysicalText shows what is left. With minimum -100
// and step 10, index 5 of key 0 becomes "offset -50 mV". If that gives no text, the setting's name
// and raw index are shown.
std::string WantedText(const ItemView& item, const SetValue& value) {
    if (!value.hasSettings) return Shown(item, value.value);
    std::string text;
    for (const SettingPair& p : value.settings) {
        ItemView as = item;
        for (SubSettingView& s : as.settings)
            if (s.key == p.key) s.value = p.value;
        as.settings.erase(std::remove_if(as.settings.begin(), as.settings.end(),
                                         [&](const SubSettingView& s) { return s.key != p.key; }),
                          as.settings.end());
        const auto shown = PhysicalText(as);
        text += (text.empty() ? "" : ", ") + (shown && !shown->empty() ? *shown : std::string(SettingName(p.key)) + " " +
                                                                                      std::to_string(p.value));
    }
    return text;
}

SetResult RunSet(const SetRequest& request) {
    SetResult result;
    const auto entry = FindEntry(request.id);
    // An unknown id returns the initial result: found is false and the status stays
    // STATUS_NO_ANSWER.
    if (!entry) return result;
    result.found = true;
    const auto selectId = CoreSelectOf(request.id);
    const auto select = selectId ? FindEntry(*selectId) : std::nullopt;
    // This path also serves a ratio item when the request lists no groups or its select item is
    // not registered; request.value is then what gets sent.
    if (!select || request.groups.empty()) {
        result.status = CallSet(*entry, request.id, request.value, request.operation, result.steps);
        ReadBack r = Compare(ReadItem(*entry), -1, request.value);
        // An item that cannot be read gets no mismatch warning, since its read-back text already
        // says that its content is unknown.
        if (r.readable && !r.held)
            result.warnings.push_back("reads back " + HeldText(r.item) + ", not " + WantedText(r.item, request.value));
        result.readBack.push_back(r);
        return result;
    }
    // Stage each group (select it, set the ratio), then commit them all at once.
    int32_t firstFailure = STATUS_OK;
    // Remembers the first failure and passes each status through. A failure does not end the
    // sequence: the remaining groups and the commit are still sent.
    auto keep = [&firstFailure](int32_t status) {
        if (Ok(firstFailure) && !Ok(status)) firstFailure = status;
        return status;
    };
    // Two groups make six steps: a select and a ratio call for each, then the commit pair.
    for (const GroupValue& g : request.groups) {
        keep(SelectGroup(*select, *selectId, g.group, request.operation, result.steps));
        keep(CallSet(*entry, request.id, g.value, request.operation, result.steps));
    }
    keep(SelectGroup(*select, *selectId, kCommit, request.operation, result.steps));
    SetValue commit;
    commit.value = 0;
    const int32_t committed = keep(CallSet(*entry, request.id, commit, request.operation, result.steps));
    // If one staging call answered 0x80 and the commit answered 1, the result is 0x80.
    result.status = Ok(firstFailure) ? committed : firstFailure;
    // Reading has to wait until after the commit, because ReadGroup moves the selection and leaves
    // it at group 0.
    for (const GroupValue& g : request.groups) {
        ReadBack r = Compare(ReadGroup(*entry, g.group), g.group, g.value);
        if (r.readable && !r.held)
            result.warnings.push_back((request.groups.size() > 1 ? "group " + std::to_string(g.group) + " " : std::string()) +
                                      "reads back " + HeldText(r.item) + ", not " + WantedText(r.item, g.value));
        result.readBack.push_back(r);
    }
    return result;
}
