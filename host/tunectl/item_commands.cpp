#include "host/tunectl/item_commands.h"

#include <iostream>

#include "host/tunectl/item_view.h"

namespace {

bool Succeeded(int32_t status) { return status == STATUS_OK || status == (STATUS_OK | STATUS_DEFAULT); }

void PrintDocument(ToolContext& context, nlohmann::ordered_json& doc) {
    if (context.finish) context.finish(doc);
    std::cout << doc.dump(2) << "\n";
}

std::optional<NemloEntry> FindOrSay(ItemId id) {
    auto entry = FindEntry(id);
    if (!entry) std::cerr << "tunectl: no registered item " << IdText(id) << "\n";
    return entry;
}

}  // namespace

int ListCommand(ToolContext& context) {
    const auto items = ReadAllItems();
    if (!context.options.common.json) {
        std::cout << ItemTable(items);
        return kExitOk;
    }
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& item : items) all.push_back(ItemJson(item));
    if (context.finish) {
        // The array alone stays the output without --stats, for the callers that read it.
        nlohmann::ordered_json doc;
        doc["items"] = std::move(all);
        PrintDocument(context, doc);
    } else {
        std::cout << all.dump(2) << "\n";
    }
    return kExitOk;
}

int GetCommand(ToolContext& context) {
    const auto entry = FindOrSay(context.id);
    if (!entry) return kExitUsage;
    const ItemView item = ReadItem(*entry);
    if (context.options.common.json) {
        nlohmann::ordered_json j = ItemJson(item);
        PrintDocument(context, j);
    } else {
        std::cout << ItemTable({item});
    }
    return Succeeded(item.status) ? kExitOk : kExitItemFailed;
}

int SetCommand(ToolContext& context) {
    const ItemId id = context.id;
    auto entry = FindOrSay(id);
    if (!entry) return kExitUsage;
    ItemStatus status{};
    status.value = static_cast<int32_t>(context.value);
    status.operation = context.Operation();
    entry->set(&status);
    const ItemView after = ReadItem(*entry);
    if (context.options.common.json) {
        nlohmann::ordered_json j;
        j["id"] = IdText(id);
        j["operation"] = status.operation;
        j["status"] = status.status;
        j["item"] = ItemJson(after);
        PrintDocument(context, j);
    } else {
        std::cout << "set " << IdText(id) << " = " << static_cast<int32_t>(context.value) << ": "
                  << StatusText(status.status) << "\n"
                  << ItemTable({after});
    }
    // A set that failed midway may have changed the item all the same: say what it holds now.
    if (!Succeeded(status.status))
        std::cerr << "tunectl: the set of " << IdText(id) << " " << after.name.value_or("(no name)") << " failed ("
                  << StatusText(status.status) << "); the item now " << ReadBackText(after) << "\n";
    return Succeeded(status.status) ? kExitOk : kExitItemFailed;
}
