#include "host/tunectl/settings_profile.h"

#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "host/common/files.h"
#include "host/common/numbers.h"
#include "host/tunectl/item_coupling.h"
#include "host/tunectl/item_view.h"
#include "nlohmann/json.hpp"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitItemFailed = 1;
constexpr int kExitFile = 2;
constexpr uint32_t kNotWritable = ITEM_FLAG_READONLY | ITEM_FLAG_HIDDEN | ITEM_FLAG_INTERNAL;

bool Succeeded(int32_t status) { return status == STATUS_OK || status == (STATUS_OK | STATUS_DEFAULT); }
bool Writable(const ItemDescriptor& d) { return (d.flags & kNotWritable) == 0; }

// The values an item takes: its indices where it has a count, else its limits where it has them.
struct ValueRange {
    int64_t low, high;
};
std::optional<ValueRange> RangeOf(const ItemDescriptor& d) {
    if (d.count > 0) return ValueRange{0, int64_t{d.count} - 1};
    if (d.lowerLimit != 0 || d.upperLimit != 0) return ValueRange{d.lowerLimit, d.upperLimit};
    return std::nullopt;
}

std::string NameOf(const ItemView& item) { return item.name.value_or("(no name)"); }

struct Registered {
    NemloEntry entry;
    ItemView item;
};

bool OutsideRange(const ItemView& item) {
    const auto range = RangeOf(item.descriptor);
    return range && (item.value < range->low || item.value > range->high);
}
std::string RangeText(const ItemDescriptor& d) {
    const auto range = RangeOf(d);
    return range ? std::to_string(range->low) + ".." + std::to_string(range->high) : "-";
}

std::vector<Registered> RegisteredItems() {
    std::vector<Registered> all;
    NemloEntry entry;
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) all.push_back({entry, ReadItem(entry)});
    return all;
}

// One entry of a profile that passed every check.
struct Wanted {
    size_t entry;  // its place in the file, for messages
    int32_t value;
};

// Checks the whole document against the registered items: the wanted value of each id, or the
// list of what is wrong with the file.
std::map<ItemId, Wanted> CheckProfile(const nlohmann::json& doc, const std::vector<Registered>& items,
                                      std::vector<ProfileError>& errors) {
    std::map<ItemId, Wanted> wanted;
    if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array()) {
        errors.push_back({"", "the document is not an object with an \"items\" array"});
        return wanted;
    }
    const auto& entries = doc["items"];
    for (size_t n = 0; n < entries.size(); ++n) {
        const auto& e = entries[n];
        const std::string where = "entry " + std::to_string(n);
        if (!e.is_object() || !e.contains("id") || !e["id"].is_string() || !e.contains("value") ||
            !e["value"].is_number_integer()) {
            errors.push_back({"", where + ": not an object with an \"id\" string and an integer \"value\""});
            continue;
        }
        const std::string idText = e["id"].get<std::string>();
        uint32_t id = 0;
        if (!host::ParseU32(idText, id)) {
            errors.push_back({idText, where + ": \"" + idText + "\" is not an item id"});
            continue;
        }
        const std::string named = where + " (" + IdText(id) + ")";
        const Registered* found = nullptr;
        for (const auto& r : items)
            if (r.item.descriptor.id == id) found = &r;
        if (found == nullptr) {
            errors.push_back({IdText(id), named + ": no registered item has this id"});
            continue;
        }
        const ItemDescriptor& d = found->item.descriptor;
        if (!Writable(d)) {
            errors.push_back({IdText(id), named + " " + NameOf(found->item) + ": the item is not writable (flags " +
                                              FlagsText(d.flags) + ")"});
            continue;
        }
        const auto& given = e["value"];
        const bool fits = given.is_number_unsigned() ? given.get<uint64_t>() <= uint64_t{INT32_MAX}
                                                     : given.get<int64_t>() >= INT32_MIN && given.get<int64_t>() <= INT32_MAX;
        const int64_t v = fits ? given.get<int64_t>() : 0;
        const auto range = RangeOf(d);
        // What the item holds already is nothing to set, wherever it lies: a board may hold a value
        // outside what its item offers, and a profile saved there must apply there.
        const bool held = fits && Succeeded(found->item.status) && v == found->item.value;
        if (!fits || (!held && range && (v < range->low || v > range->high))) {
            errors.push_back({IdText(id), named + " " + NameOf(found->item) + ": value " + given.dump() + " is outside " +
                                              (range ? std::to_string(range->low) + ".." + std::to_string(range->high)
                                                     : std::string("a 32-bit value"))});
            continue;
        }
        if (wanted.count(id) != 0) {
            errors.push_back({IdText(id), named + ": the id stands in entry " + std::to_string(wanted[id].entry) + " already"});
            continue;
        }
        wanted[id] = Wanted{n, static_cast<int32_t>(v)};
    }
    return wanted;
}

}  // namespace

SavedProfile CurrentProfile() {
    SavedProfile saved;
    nlohmann::ordered_json& doc = saved.doc;
    doc["items"] = nlohmann::ordered_json::array();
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
        if (const auto physical = PhysicalText(item)) e["physical"] = *physical;
        doc["items"].push_back(e);
        if (OutsideRange(item)) {
            saved.outsideRange.push_back({{"id", id}, {"name", NameOf(item)}, {"value", item.value}, {"range", RangeText(item.descriptor)}});
            saved.warnings.push_back(id + " " + NameOf(item) + " reads " + std::to_string(item.value) +
                                     ", outside its range " + RangeText(item.descriptor) + "; saved as it reads");
        }
    }
    return saved;
}

int SaveProfile(const std::string& path, bool json, const JsonFinish& finish) {
    SavedProfile saved = CurrentProfile();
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
    std::vector<ProfileError> errors;
    std::map<ItemId, Wanted> wanted;
    const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) errors.push_back({"", "the file is not valid JSON"});
    else wanted = CheckProfile(doc, items, errors);
    if (errors.empty()) return wanted;
    if (options.json) {
        nlohmann::ordered_json j;
        j["file"] = path;
        j["errors"] = nlohmann::ordered_json::array();
        for (const auto& e : errors) j["errors"].push_back(e.text);
        if (options.finish) options.finish(j);
        std::cout << j.dump(2) << "\n";
    }
    std::cerr << "tunectl: " << path << " is refused whole; nothing was set:\n";
    for (const auto& e : errors) std::cerr << "  " << e.text << "\n";
    return std::nullopt;
}

// What applying a profile did (or, in a dry run, would do).
struct Applied {
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
    std::vector<std::string> failures;
    std::vector<Registered*> failed;  // beside `failures`
    std::vector<Registered*> set;     // in the order they were set
    std::vector<std::string> notHeld;
};

// Sets one item of the profile to `to` and tells it (a line, without --json), into `applied`.
void SetOne(Registered& r, int32_t to, const ProfileApplyOptions& options, Applied& applied) {
    const std::string id = IdText(r.item.descriptor.id);
    nlohmann::ordered_json c;
    c["id"] = id;
    c["name"] = NameOf(r.item);
    c["from"] = Succeeded(r.item.status) ? nlohmann::ordered_json(r.item.value) : nlohmann::ordered_json(nullptr);
    c["to"] = to;
    if (!options.json)
        std::cout << (options.dryRun ? "would set " : "set ") << id << " " << NameOf(r.item) << ": "
                  << (Succeeded(r.item.status) ? std::to_string(r.item.value) : "unreadable") << " -> " << to;
    if (!options.dryRun) {
        ItemStatus status{};
        status.value = to;
        status.operation = options.operation;
        r.entry.set(&status);
        c["status"] = status.status;
        if (!Succeeded(status.status)) {
            applied.failures.push_back(id + " " + NameOf(r.item) + ": " + StatusText(status.status));
            applied.failed.push_back(&r);
        }
        if (!options.json) std::cout << ": " << StatusText(status.status);
        applied.set.push_back(&r);
    }
    if (!options.json) std::cout << "\n";
    applied.changes.push_back(c);
}

// The profile's items (`entries`, in registration order) set in the order to set them: an item that
// writes other items' settings before those, so theirs are what stays.
void SetItems(const std::vector<Registered*>& entries, const std::map<ItemId, Wanted>& wanted,
              const ProfileApplyOptions& options, Applied& applied) {
    std::vector<ItemId> ids;
    for (const Registered* r : entries) ids.push_back(r->item.descriptor.id);
    for (const size_t index : SetOrder(ids)) {
        Registered& r = *entries[index];
        const int32_t to = wanted.at(r.item.descriptor.id).value;
        if (HoldsNoSetting(r.item.descriptor.id)) {
            applied.skipped.push_back(IdText(r.item.descriptor.id) + " " + NameOf(r.item));
            continue;
        }
        // A set may have changed what the item holds since it was read.
        if (!applied.set.empty() && !options.dryRun) r.item = ReadItem(r.entry);
        if (Succeeded(r.item.status) && r.item.value == to) continue;
        SetOne(r, to, options, applied);
    }
}

// What the board holds now: every item of the profile is read back once anything was set.
void ReadBack(const std::vector<Registered*>& entries, const std::map<ItemId, Wanted>& wanted, Applied& applied) {
    if (applied.set.empty()) return;
    for (Registered* r : entries) {
        if (HoldsNoSetting(r->item.descriptor.id)) continue;
        r->item = ReadItem(r->entry);
        const int32_t to = wanted.at(r->item.descriptor.id).value;
        if (Succeeded(r->item.status) && r->item.value == to) continue;
        applied.notHeld.push_back(IdText(r->item.descriptor.id) + " " + NameOf(r->item) + ": wants " +
                                  std::to_string(to) + ", " + ReadBackText(r->item));
    }
    for (size_t n = 0; n < applied.set.size(); ++n) {
        const ItemView& now = applied.set[n]->item;
        applied.changes[n]["now"] =
            Succeeded(now.status) ? nlohmann::ordered_json(now.value) : nlohmann::ordered_json(nullptr);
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
    ReadBack(entries, *wanted, applied);
    if (options.json) TellAppliedJson(path, options, applied);
    else TellAppliedText(applied);
    return applied.failures.empty() && applied.notHeld.empty() ? kExitOk : kExitItemFailed;
}

ProfileRun RunProfile(const nlohmann::json& doc, uint32_t operation, bool dryRun) {
    ProfileRun run;
    auto items = RegisteredItems();
    const auto wanted = CheckProfile(doc, items, run.errors);
    if (!run.errors.empty()) return run;
    std::vector<Registered*> entries;
    for (auto& r : items)
        if (wanted.count(r.item.descriptor.id) != 0) entries.push_back(&r);
    // Told as JSON, so nothing is printed.
    const ProfileApplyOptions options{operation, dryRun, true, {}};
    Applied applied;
    SetItems(entries, wanted, options, applied);
    ReadBack(entries, wanted, applied);
    run.changes = applied.changes;
    run.failed = applied.failures;
    run.notHeld = applied.notHeld;
    run.skipped = applied.skipped;
    return run;
}
