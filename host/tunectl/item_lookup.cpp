/*
 * Turns typed text into one registered item, trying it as a number first and as a name only when
 * it does not parse. A name is compared with each registered descriptor in turn, and several
 * matches are narrowed to the writable one if there is exactly one. The result carries either an
 * entry or a refusal text to show.
 */
#include "host/tunectl/item_lookup.h"

#include <cctype>
#include <vector>

#include "host/common/numbers.h"
#include "host/tunectl/item_view.h"

namespace {

constexpr uint32_t kNotWritable = ITEM_FLAG_READONLY | ITEM_FLAG_HIDDEN | ITEM_FLAG_INTERNAL;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Named {
    NemloEntry entry;
    ItemDescriptor d;
};

}  // namespace

ItemLookup LookUpItem(const std::string& text) {
    ItemLookup found;
    // Text that parses as a number is never tried as a name, even when no item has that id.
    if (uint32_t id = 0; host::ParseU32(text, id)) {
        found.id = id;
        found.entry = FindEntry(id);
        if (!found.entry) found.refusal = "no registered item " + IdText(id);
        return found;
    }
    std::vector<Named> named;
    NemloEntry entry;
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        ItemDescriptor d{};
        entry.info(&d);
        if (d.name != nullptr && Lower(d.name) == Lower(text)) named.push_back({entry, d});
    }
    if (named.size() > 1) {
        std::vector<Named> writable;
        std::vector<ItemId> others;
        for (const Named& n : named) {
            if ((n.d.flags & kNotWritable) == 0) writable.push_back(n);
            else others.push_back(n.d.id);
        }
        // With no writable match, or with two or more, all the matches stay in named and the
        // refusal below lists them.
        if (writable.size() == 1) {
            named = writable;
            found.alsoNamed = others;
        }
    }
    if (named.size() == 1) {
        found.entry = named[0].entry;
        found.id = named[0].d.id;
        return found;
    }
    if (named.empty()) {
        found.refusal = "\"" + text + "\" is neither an item id (decimal or 0x hex) nor the name of a registered item";
        return found;
    }
    found.refusal = "\"" + text + "\" names " + std::to_string(named.size()) + " items:";
    for (const Named& n : named) found.refusal += " " + IdText(n.d.id) + (n.d.flags & ITEM_FLAG_READONLY ? " (read-only)" : "");
    found.refusal += "; give the id";
    return found;
}
