#include "host/tunectl/settings_profile.h"

#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "host/common/files.h"
#include "host/common/numbers.h"
#include "host/tunectl/item_coupling.h"
#include "host/tunectl/item_set.h"
#include "host/tunectl/item_view.h"
#include "host/tunectl/value_input.h"
#include "host/tunectl/value_rule.h"
#include "nlohmann/json.hpp"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitItemFailed = 1;
constexpr int kExitFile = 2;
// A single one of these flags is enough to keep an item out of a saved profile and to refuse it in
// an applied one.
constexpr uint32_t kNotWritable = ITEM_FLAG_READONLY | ITEM_FLAG_HIDDEN | ITEM_FLAG_INTERNAL;

bool Succeeded(int32_t status) { return status == STATUS_OK || status == (STATUS_OK | STATUS_DEFAULT); }
bool Writable(const ItemDescriptor& d) { return (d.flags & kNotWritable) == 0; }

std::string NameOf(const ItemView& item) { return item.name.value_or("(no name)"); }

struct Registered {
    NemloEntry entry;
    ItemView item;
    std::vector<ItemView> groups;  // a core ratio read with each core group selected
};

// A value the item holds outside what the value rule lets a set send.
bool OutsideRange(const ItemView& item) {
    const ValueRule rule = RuleOf(item.descriptor);
    return rule.ranged && !Accepts(rule, item.value);
}
std::string RangeText(const ItemDescriptor& d) {
    const ValueRule rule = RuleOf(d);
    return rule.ranged ? std::to_string(rule.low) + ".." + std::to_string(rule.high) : "-";
}

std::vector<Registered> RegisteredItems() {
    std::vector<Registered> all;
    NemloEntry entry;
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        Registered r{entry, ReadItem(entry), {}};
        for (int g = 0; g < GroupCount(r.item.descriptor.id); ++g) r.groups.push_back(ReadGroup(entry, g));
        all.push_back(std::move(r));
    }
    return all;
}

// One value a profile entry asks for: of the item, or of one of its core groups.
struct Target {
    int group = -1;  // -1: the item has no groups
    SetValue value;
};

// One entry of a profile that passed every check.
struct Wanted {
    size_t entry = 0;  // its place in the file, for messages
    std::vector<Target> targets;  // none: the entry asks for nothing that can be set (an old internal-voltage entry)
};

// The item as read for one target: with its group selected, for a core ratio.
const ItemView& Current(const Registered& r, int group) {
    return group >= 0 && static_cast<size_t>(group) < r.groups.size() ? r.groups[group] : r.item;
}

// A refusal of value_input ("0x03060013 Performance Core Ratio: 56 is outside ...") for an entry:
// "entry 3 (0x03060013) Performance Core Ratio: value 56 is outside ...".
std::string EntryRefusal(const std::string& named, const std::string& refusal, const std::string& what) {
    const size_t colon = refusal.find(": ");
    return named + refusal.substr(10, colon == std::string::npos ? 0 : colon - 10) + ": " + what + " " +
           (colon == std::string::npos ? refusal : refusal.substr(colon + 2));
}

// Checks the whole document against the registered items: the wanted value of each id, or the
// list of what is wrong with the file.
std::map<ItemId, Wanted> CheckProfile(const nlohmann::json& doc, const std::vector<Registered>& items,
                                      std::vector<std::string>& errors) {
    std::map<ItemId, Wanted> wanted;
    if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array()) {
        errors.push_back("the document is not an object with an \"items\" array");
        return wanted;
    }
    const auto& entries = doc["items"];
    for (size_t n = 0; n < entries.size(); ++n) {
        const auto& e = entries[n];
        const std::string where = "entry " + std::to_string(n);
        if (!e.is_object() || !e.contains("id") || !e["id"].is_string() || !e.contains("value") ||
            !e["value"].is_number_integer()) {
            errors.push_back(where + ": not an object with an \"id\" string and an integer \"value\"");
            continue;
        }
        const std::string idText = e["id"].get<std::string>();
        uint32_t id = 0;
        if (!host::ParseU32(idText, id)) {
            errors.push_back(where + ": \"" + idText + "\" is not an item id");
            continue;
        }
        const std::string named = where + " (" + IdText(id) + ")";
        const Registered* found = nullptr;
        for (const auto& r : items)
            if (r.item.descriptor.id == id) found = &r;
        if (found == nullptr) {
            errors.push_back(named + ": no registered item has this id");
            continue;
        }
        const ItemDescriptor& d = found->item.descriptor;
        if (!Writable(d)) {
            errors.push_back(named + " " + NameOf(found->item) + ": the item is not writable (flags " +
                             FlagsText(d.flags) + ")");
            continue;
        }
        const ItemView& item = found->item;
        const std::string label = named + " " + NameOf(item);
        // What the item holds already is nothing to set, wherever it lies: a board may hold a value
        // outside what its item offers, and a profile saved there must apply there.
        Wanted w;
        w.entry = n;
        bool wrong = false;
        auto take = [&](int group, const nlohmann::json& given, const std::string& what) {
            const ItemView& current = Current(*found, group);
            const bool held = given.is_number_integer() && Succeeded(current.status) &&
                              (given.is_number_unsigned() ? given.get<uint64_t>() <= uint64_t{INT32_MAX} : true) &&
                              given.get<int64_t>() == current.value;
            if (held) {
                // Still wanted: a set of another item may change it before this one's turn.
                SetValue v;
                v.value = current.value;
                w.targets.push_back({group, v});
                return;
            }
            const ValueInput input = ParseValueJson(current, given);
            if (!input.value) {
                errors.push_back(EntryRefusal(named, input.refusal, what));
                wrong = true;
                return;
            }
            w.targets.push_back({group, *input.value});
        };
        if (TakesSettingList(d.id)) {
            // The value word means nothing to these items; their settings are the entry's "settings".
            if (e.contains("settings")) {
                const ValueInput input = ParseValueJson(item, e["settings"]);
                if (!input.value) {
                    errors.push_back(EntryRefusal(named, input.refusal, "settings"));
                    continue;
                }
                w.targets.push_back({-1, *input.value});
            }
        } else if (!found->groups.empty()) {
            // A core ratio: each group's value, or the value of group 0 in a profile that has no groups.
            if (e.contains("groups")) {
                const auto& groups = e["groups"];
                if (!groups.is_array() || groups.size() > found->groups.size()) {
                    errors.push_back(label + ": \"groups\" is not an array of at most " +
                                     std::to_string(found->groups.size()) + " values, one a core group");
                    continue;
                }
                for (size_t g = 0; g < groups.size(); ++g)
                    take(static_cast<int>(g), groups[g], "group " + std::to_string(g) + " value");
            } else {
                take(0, e["value"], "value");
            }
        } else {
            take(-1, e["value"], "value");
        }
        if (wrong) continue;
        if (wanted.count(id) != 0) {
            errors.push_back(named + ": the id stands in entry " + std::to_string(wanted[id].entry) + " already");
            continue;
        }
        wanted[id] = w;
    }
    return wanted;
}

}  // namespace

SavedProfile CurrentProfile() {
    SavedProfile saved;
    saved.doc["items"] = nlohmann::ordered_json::array();
    saved.leftOut = nlohmann::ordered_json::array();
    saved.outsideRange = nlohmann::ordered_json::array();
    for (const auto& r : RegisteredItems()) {
        const ItemView& item = r.item;
        // An item that answers "unsupported" has no value to read (it is only ever written).
        if (!Writable(item.descriptor) || HoldsNoSetting(item.descriptor.id) || item.status == STATUS_UNSUPPORTED)
            continue;
        const std::string id = IdText(item.descriptor.id);
        if (!Succeeded(item.status)) {
            // Its value is not known: a profile holds only what the board answered.
            saved.leftOut.push_back({{"id", id}, {"name", NameOf(item)}, {"status", item.status}});
            continue;
        }
        nlohmann::ordered_json e;
        e["id"] = id;
        e["name"] = item.name ? nlohmann::ordered_json(*item.name) : nlohmann::ordered_json(nullptr);
        e["value"] = item.value;
        // Every core group's ratio, and an internal voltage's settings (as the indexes the item takes).
        if (!r.groups.empty()) {
            nlohmann::ordered_json groups = nlohmann::ordered_json::array();
            for (const ItemView& g : r.groups) groups.push_back(g.value);
            e["groups"] = groups;
        }
        if (TakesSettingList(item.descriptor.id)) e["settings"] = SettingsJson(item, false);
        if (const auto physical = PhysicalText(item)) e["physical"] = *physical;
        saved.doc["items"].push_back(e);
        if (OutsideRange(item)) {
            saved.outsideRange.push_back({{"id", id}, {"name", NameOf(item)}, {"value", item.value}, {"range", RangeText(item.descriptor)}});
            saved.warnings.push_back(id + " " + NameOf(item) + " reads " + std::to_string(item.value) + ", outside its range " +
                               RangeText(item.descriptor) + "; saved as it reads");
        }
    }
    return saved;
}

int SaveProfile(const std::string& path, bool json, const JsonFinish& finish) {
    const SavedProfile saved = CurrentProfile();
    const nlohmann::ordered_json& doc = saved.doc;
    const nlohmann::ordered_json& leftOut = saved.leftOut;
    const nlohmann::ordered_json& outsideRange = saved.outsideRange;
    const std::vector<std::string>& warnings = saved.warnings;
    const std::string text = doc.dump(2) + "\n";
    std::string error;
    if (!host::WriteOutput(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, error)) {
        std::cerr << "tunectl: " << error << "\n";
        return kExitFile;
    }
    // A profile written to stdout ("-") has what is said about it on stderr.
    const bool toStdout = path == host::kStandardOutput;
    std::ostream& said = toStdout ? std::cerr : std::cout;
    for (const auto& w : warnings) std::cerr << "tunectl: warning: " << w << "\n";
    for (const auto& l : leftOut)
        std::cerr << "tunectl: left out of the profile: " << l["id"].get<std::string>() << " "
                  << l["name"].get<std::string>() << " did not answer ok (" << StatusText(l["status"].get<int32_t>())
                  << ")\n";
    if (json) {
        nlohmann::ordered_json j;
        j["file"] = path;
        j["items"] = doc["items"].size();
        j["leftOut"] = leftOut;
        j["outsideRange"] = outsideRange;
        if (finish) finish(j);
        said << j.dump(2) << "\n";
    } else {
        said << "saved " << doc["items"].size() << " items to " << (toStdout ? "standard output" : path);
        if (!leftOut.empty()) said << "; " << leftOut.size() << " that did not answer ok are left out";
        said << "\n";
    }
    return leftOut.empty() ? kExitOk : kExitItemFailed;
}

namespace {

// The profile (the bytes of the file at `path`) checked whole against `items`: the wanted values, or
// none when it is refused (told, and in a JSON document with --json).
std::optional<std::map<ItemId, Wanted>> CheckWhole(const std::string& path, const std::vector<uint8_t>& bytes,
                                                   const std::vector<Registered>& items,
                                                   const ProfileApplyOptions& options) {
    std::vector<std::string> errors;
    std::map<ItemId, Wanted> wanted;
    const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) errors.push_back("the file is not valid JSON");
    else wanted = CheckProfile(doc, items, errors);
    if (errors.empty()) return wanted;
    if (options.json) {
        nlohmann::ordered_json j;
        j["file"] = path;
        j["errors"] = errors;
        if (options.finish) options.finish(j);
        std::cout << j.dump(2) << "\n";
    }
    std::cerr << "tunectl: " << path << " is refused whole; nothing was set:\n";
    for (const auto& e : errors) std::cerr << "  " << e << "\n";
    return std::nullopt;
}

// What applying a profile did (or, in a dry run, would do).
struct Applied {
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
    std::vector<std::string> failures;
    std::vector<Registered*> failed;  // beside `failures`
    std::vector<Registered*> set;     // in the order they were set, beside `changes`
    std::vector<std::vector<Target>> setTargets;
    std::vector<std::string> notHeld;
};

// What a target asks for: the value, or the setting list's indexes by name.
nlohmann::ordered_json ValueJson(const SetValue& v) {
    if (!v.hasSettings) return v.value;
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const SettingPair& p : v.settings) j[SettingName(p.key)] = p.value;
    return j;
}

// What the item holds, in the form of what a target asks for.
nlohmann::ordered_json HeldJson(const ItemView& item, const SetValue& like) {
    if (!Succeeded(item.status)) return nullptr;
    if (!like.hasSettings) return item.value;
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const SettingPair& p : like.settings)
        for (const SubSettingView& s : item.settings)
            if (s.key == p.key) j[SettingName(p.key)] = s.value;
    return j;
}

std::string HeldText(const ItemView& item, const SetValue& like) {
    if (!Succeeded(item.status)) return "unreadable";
    if (!like.hasSettings) return std::to_string(item.value);
    return PhysicalText(item).value_or("-");
}

// Sets one item of the profile to its targets (a core ratio's groups staged and committed at once)
// and tells it (a line, without --json), into `applied`.
void SetOne(Registered& r, const std::vector<Target>& targets, const ProfileApplyOptions& options, Applied& applied) {
    const std::string id = IdText(r.item.descriptor.id);
    const bool grouped = targets.front().group >= 0;
    nlohmann::ordered_json c;
    c["id"] = id;
    c["name"] = NameOf(r.item);
    const Target& first = targets.front();
    c["from"] = HeldJson(Current(r, first.group), first.value);
    c["to"] = ValueJson(first.value);
    if (grouped) {
        nlohmann::ordered_json groups = nlohmann::ordered_json::array();
        for (const Target& t : targets)
            groups.push_back({{"group", t.group}, {"from", HeldJson(Current(r, t.group), t.value)}, {"to", t.value.value}});
        c["groups"] = groups;
    }
    if (!options.json) {
        std::cout << (options.dryRun ? "would set " : "set ") << id << " " << NameOf(r.item) << ": ";
        for (size_t n = 0; n < targets.size(); ++n) {
            const Target& t = targets[n];
            if (grouped) std::cout << (n ? ", " : "") << "group " << t.group << " ";
            std::cout << HeldText(Current(r, t.group), t.value) << " -> " << WantedText(Current(r, t.group), t.value);
        }
    }
    if (!options.dryRun) {
        SetRequest request;
        request.id = r.item.descriptor.id;
        request.operation = options.operation;
        request.value = first.value;
        if (grouped)
            for (const Target& t : targets) request.groups.push_back({t.group, t.value});
        const SetResult result = RunSet(request);
        c["status"] = result.status;
        if (!result.Succeeded()) {
            applied.failures.push_back(id + " " + NameOf(r.item) + ": " + StatusText(result.status));
            applied.failed.push_back(&r);
        }
        if (!options.json) std::cout << ": " << StatusText(result.status);
        applied.set.push_back(&r);
        applied.setTargets.push_back(targets);
    }
    if (!options.json) std::cout << "\n";
    applied.changes.push_back(c);
}

// The item read again for each of its targets (each group of a core ratio).
void Reread(Registered& r) {
    r.item = ReadItem(r.entry);
    for (size_t g = 0; g < r.groups.size(); ++g) r.groups[g] = ReadGroup(r.entry, static_cast<int>(g));
}

// The profile's items (`entries`, in registration order) set in the order to set them: an item that
// writes other items' settings before those, so theirs are what stays.
void SetItems(const std::vector<Registered*>& entries, const std::map<ItemId, Wanted>& wanted,
              const ProfileApplyOptions& options, Applied& applied) {
    std::vector<ItemId> ids;
    for (const Registered* r : entries) ids.push_back(r->item.descriptor.id);
    for (const size_t index : SetOrder(ids)) {
        Registered& r = *entries[index];
        const Wanted& w = wanted.at(r.item.descriptor.id);
        if (HoldsNoSetting(r.item.descriptor.id)) {
            applied.skipped.push_back(IdText(r.item.descriptor.id) + " " + NameOf(r.item));
            continue;
        }
        // A set may have changed what the item holds since it was read.
        if (!applied.set.empty() && !options.dryRun) Reread(r);
        std::vector<Target> differ;
        for (const Target& t : w.targets)
            if (!Holds(Current(r, t.group), t.value)) differ.push_back(t);
        if (!differ.empty()) SetOne(r, differ, options, applied);
    }
}

// What the board holds now: every item of the profile is read back once anything was set.
void ReadEveryItemBack(const std::vector<Registered*>& entries, const std::map<ItemId, Wanted>& wanted, Applied& applied) {
    if (applied.set.empty()) return;
    for (Registered* r : entries) {
        if (HoldsNoSetting(r->item.descriptor.id)) continue;
        Reread(*r);
        for (const Target& t : wanted.at(r->item.descriptor.id).targets) {
            const ItemView& now = Current(*r, t.group);
            if (Holds(now, t.value)) continue;
            const std::string group = t.group >= 0 ? " group " + std::to_string(t.group) : "";
            const std::string wants = t.value.hasSettings ? WantedText(now, t.value) : std::to_string(t.value.value);
            applied.notHeld.push_back(IdText(r->item.descriptor.id) + " " + NameOf(r->item) + group + ": wants " + wants +
                                      ", " + ReadBackText(now));
        }
    }
    for (size_t n = 0; n < applied.set.size(); ++n) {
        const Registered& r = *applied.set[n];
        const std::vector<Target>& targets = applied.setTargets[n];
        applied.changes[n]["now"] = HeldJson(Current(r, targets.front().group), targets.front().value);
        if (targets.front().group >= 0)
            for (size_t t = 0; t < targets.size(); ++t)
                applied.changes[n]["groups"][t]["now"] = HeldJson(Current(r, targets[t].group), targets[t].value);
    }
}

void TellAppliedJson(const std::string& path, const ProfileApplyOptions& options, const Applied& applied) {
    nlohmann::ordered_json j;
    j["file"] = path;
    j["dryRun"] = options.dryRun;
    j["operation"] = options.operation;
    j["changes"] = applied.changes;
    j["failed"] = applied.failures;
    j["notHeld"] = applied.notHeld;
    j["skipped"] = applied.skipped;
    if (options.finish) options.finish(j);
    std::cout << j.dump(2) << "\n";
}

void TellAppliedText(const Applied& applied) {
    for (const auto& s : applied.skipped) std::cout << "skipped " << s << ": it holds no setting of the board\n";
    if (applied.changes.empty()) std::cout << "nothing to change: every item already holds the profile's value\n";
    if (!applied.failures.empty()) {
        std::cout << applied.failures.size() << " of " << applied.changes.size() << " items failed:\n";
        // A set that failed may have changed the item all the same: what it holds now.
        for (size_t n = 0; n < applied.failures.size(); ++n)
            std::cout << "  " << applied.failures[n] << "; it now " << ReadBackText(applied.failed[n]->item) << "\n";
    }
    if (!applied.notHeld.empty()) {
        std::cout << applied.notHeld.size() << " items do not hold the profile's value:\n";
        for (const auto& h : applied.notHeld) std::cout << "  " << h << "\n";
    } else if (!applied.set.empty()) {
        std::cout << "read back: every item holds the profile's value\n";
    }
}

}  // namespace

int ApplyProfile(const std::string& path, const ProfileApplyOptions& options) {
    const host::FileBytes file = host::ReadRegularFile(path, kMaxProfileFileSize);
    if (!file.error.empty()) {
        std::cerr << "tunectl: " << file.error << "; nothing was set\n";
        return kExitFile;
    }
    auto items = RegisteredItems();
    const auto wanted = CheckWhole(path, file.bytes, items, options);
    if (!wanted) return kExitFile;
    std::vector<Registered*> entries;  // the profile's items in registration order
    for (auto& r : items)
        if (wanted->count(r.item.descriptor.id) != 0) entries.push_back(&r);
    Applied applied;
    SetItems(entries, *wanted, options, applied);
    ReadEveryItemBack(entries, *wanted, applied);
    if (options.json) TellAppliedJson(path, options, applied);
    else TellAppliedText(applied);
    return applied.failures.empty() && applied.notHeld.empty() ? kExitOk : kExitItemFailed;
}

ProfileRun RunProfile(const nlohmann::json& doc, uint32_t operation, bool dryRun) {
    ProfileRun run;
    auto items = RegisteredItems();
    std::vector<std::string> errors;
    const auto wanted = CheckProfile(doc, items, errors);
    for (const std::string& e : errors) {
        // "entry 3 (0x09080000) ...": the item an entry names stands in brackets after its place.
        const size_t open = e.find(" (0x");
        const bool named = open != std::string::npos && e.size() >= open + 13 && e[open + 12] == ')';
        run.errors.push_back({named ? e.substr(open + 2, 10) : std::string(), e});
    }
    if (!run.errors.empty()) return run;
    std::vector<Registered*> entries;
    for (auto& r : items)
        if (wanted.count(r.item.descriptor.id) != 0) entries.push_back(&r);
    // Told as JSON by the caller, so nothing is printed.
    const ProfileApplyOptions options{operation, dryRun, true, {}};
    Applied applied;
    SetItems(entries, wanted, options, applied);
    ReadEveryItemBack(entries, wanted, applied);
    run.changes = applied.changes;
    run.failed = applied.failures;
    run.notHeld = applied.notHeld;
    run.skipped = applied.skipped;
    return run;
}
