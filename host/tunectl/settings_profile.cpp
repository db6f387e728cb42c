#include "host/tunectl/settings_profile.h"

#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "host/common/files.h"
#include "host/common/numbers.h"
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
        const auto& given = e["value"];
        const bool fits = given.is_number_unsigned() ? given.get<uint64_t>() <= uint64_t{INT32_MAX}
                                                     : given.get<int64_t>() >= INT32_MIN && given.get<int64_t>() <= INT32_MAX;
        const int64_t v = fits ? given.get<int64_t>() : 0;
        const auto range = RangeOf(d);
        if (!fits || (range && (v < range->low || v > range->high))) {
            errors.push_back(named + " " + NameOf(found->item) + ": value " + given.dump() + " is outside " +
                             (range ? std::to_string(range->low) + ".." + std::to_string(range->high)
                                    : std::string("a 32-bit value")));
            continue;
        }
        if (wanted.count(id) != 0) {
            errors.push_back(named + ": the id stands in entry " + std::to_string(wanted[id].entry) + " already");
            continue;
        }
        wanted[id] = Wanted{n, static_cast<int32_t>(v)};
    }
    return wanted;
}

}  // namespace

int SaveProfile(const std::string& path, bool json, const JsonFinish& finish) {
    nlohmann::ordered_json doc;
    doc["items"] = nlohmann::ordered_json::array();
    for (const auto& r : RegisteredItems()) {
        // Offered: the item answers GetItem; what it cannot read cannot be put back.
        if (!Writable(r.item.descriptor) || !Succeeded(r.item.status)) continue;
        nlohmann::ordered_json e;
        e["id"] = IdText(r.item.descriptor.id);
        e["name"] = r.item.name ? nlohmann::ordered_json(*r.item.name) : nlohmann::ordered_json(nullptr);
        e["value"] = r.item.value;
        if (const auto physical = PhysicalText(r.item)) e["physical"] = *physical;
        doc["items"].push_back(e);
    }
    const std::string text = doc.dump(2) + "\n";
    std::string error;
    if (!host::WriteOutput(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, error)) {
        std::cerr << "tunectl: " << error << "\n";
        return kExitFile;
    }
    // A profile written to stdout ("-") has what is said about it on stderr.
    const bool toStdout = path == host::kStandardOutput;
    std::ostream& said = toStdout ? std::cerr : std::cout;
    if (json) {
        nlohmann::ordered_json j;
        j["file"] = path;
        j["items"] = doc["items"].size();
        if (finish) finish(j);
        said << j.dump(2) << "\n";
    } else {
        said << "saved " << doc["items"].size() << " items to " << (toStdout ? "standard output" : path) << "\n";
    }
    return kExitOk;
}

int ApplyProfile(const std::string& path, const ProfileApplyOptions& options) {
    const host::FileBytes file = host::ReadRegularFile(path, kMaxProfileFileSize);
    if (!file.error.empty()) {
        std::cerr << "tunectl: " << file.error << "; nothing was set\n";
        return kExitFile;
    }
    const auto items = RegisteredItems();
    std::vector<std::string> errors;
    std::map<ItemId, Wanted> wanted;
    const nlohmann::json doc = nlohmann::json::parse(file.bytes.begin(), file.bytes.end(), nullptr, false);
    if (doc.is_discarded()) errors.push_back("the file is not valid JSON");
    else wanted = CheckProfile(doc, items, errors);
    if (!errors.empty()) {
        if (options.json) {
            nlohmann::ordered_json j;
            j["file"] = path;
            j["errors"] = errors;
            if (options.finish) options.finish(j);
            std::cout << j.dump(2) << "\n";
        }
        std::cerr << "tunectl: " << path << " is refused whole; nothing was set:\n";
        for (const auto& e : errors) std::cerr << "  " << e << "\n";
        return kExitFile;
    }

    // In registration order, only what differs from the item's current value.
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    std::vector<std::string> failures;
    for (const auto& r : items) {
        const auto w = wanted.find(r.item.descriptor.id);
        if (w == wanted.end() || (Succeeded(r.item.status) && r.item.value == w->second.value)) continue;
        const std::string id = IdText(r.item.descriptor.id);
        nlohmann::ordered_json c;
        c["id"] = id;
        c["name"] = NameOf(r.item);
        c["from"] = Succeeded(r.item.status) ? nlohmann::ordered_json(r.item.value) : nlohmann::ordered_json(nullptr);
        c["to"] = w->second.value;
        if (!options.json)
            std::cout << (options.dryRun ? "would set " : "set ") << id << " " << NameOf(r.item) << ": "
                      << (Succeeded(r.item.status) ? std::to_string(r.item.value) : "unreadable") << " -> "
                      << w->second.value;
        if (!options.dryRun) {
            ItemStatus status{};
            status.value = w->second.value;
            status.operation = options.operation;
            r.entry.set(&status);
            c["status"] = status.status;
            if (!Succeeded(status.status)) failures.push_back(id + " " + NameOf(r.item) + ": " + StatusText(status.status));
            if (!options.json) std::cout << ": " << StatusText(status.status);
        }
        if (!options.json) std::cout << "\n";
        changes.push_back(c);
    }
    if (options.json) {
        nlohmann::ordered_json j;
        j["file"] = path;
        j["dryRun"] = options.dryRun;
        j["operation"] = options.operation;
        j["changes"] = changes;
        j["failed"] = failures;
        if (options.finish) options.finish(j);
        std::cout << j.dump(2) << "\n";
    } else {
        if (changes.empty()) std::cout << "nothing to change: every item already holds the profile's value\n";
        if (!failures.empty()) {
            std::cout << failures.size() << " of " << changes.size() << " items failed:\n";
            for (const auto& f : failures) std::cout << "  " << f << "\n";
        }
    }
    return failures.empty() ? kExitOk : kExitItemFailed;
}
