#include "host/tunectl/item_commands.h"

#if __has_include(<sys/ioctl.h>)
#include <sys/ioctl.h>
#endif
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <iostream>

#include "host/common/numbers.h"
#include "host/tunectl/item_lookup.h"
#include "host/tunectl/item_set.h"
#include "host/tunectl/item_view.h"
#include "host/tunectl/value_input.h"

namespace {

bool Succeeded(int32_t status) { return status == STATUS_OK || status == (STATUS_OK | STATUS_DEFAULT); }

void PrintDocument(ToolContext& context, nlohmann::ordered_json& doc) {
    if (context.finish) context.finish(doc);
    std::cout << doc.dump(2) << "\n";
}

// A name that several items carry: which one was taken, and how to reach the others.
void SayOthers(const std::string& name, const ItemLookup& found) {
    for (ItemId other : found.alsoNamed)
        std::cerr << "tunectl: \"" << name << "\" is taken as " << IdText(found.id) << ", the one that can be set; "
                  << IdText(other) << " carries the name too: give its id for that one\n";
}

int Refused(const std::string& why) {
    std::cerr << "tunectl: " << why << "\n";
    return kExitUsage;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The width of the terminal stdout is, or 0 when it is not one.
size_t TerminalWidth() {
#ifdef TIOCGWINSZ
    winsize size{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return 0;
}

// Each line cut to `width` columns (UTF-8 characters counted once); nothing cut without a width.
std::string CutLines(const std::string& text, size_t width) {
    if (width == 0) return text;
    std::string out;
    size_t column = 0;
    bool cut = false;
    for (char c : text) {
        if (c == '\n') {
            out += c;
            column = 0;
            cut = false;
            continue;
        }
        if (cut) continue;
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continuation && column == width) {
            cut = true;
            continue;
        }
        out += c;
        column += !continuation;
    }
    return out;
}

// The core groups a get or set names with --group: the default group 0, one group, or all.
std::optional<std::vector<int>> Groups(const std::string& text, ItemId id, std::string& why) {
    const int count = GroupCount(id);
    if (count <= 0) {
        if (text.empty()) return std::vector<int>{};
        why = IdText(id) + " has no core groups; --group belongs to the core ratio items";
        return std::nullopt;
    }
    if (text.empty()) return std::vector<int>{0};
    std::vector<int> groups;
    if (Lower(text) == "all") {
        for (int g = 0; g < count; ++g) groups.push_back(g);
        return groups;
    }
    int64_t g = 0;
    if (!host::ParseInteger(text, 0, count - 1, g)) {
        why = "--group \"" + text + "\": the item has core groups 0.." + std::to_string(count - 1) + " (or all)";
        return std::nullopt;
    }
    return std::vector<int>{static_cast<int>(g)};
}

std::string GroupLabel(int group) { return "group " + std::to_string(group); }

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

}  // namespace

int ListCommand(ToolContext& context) {
    const ItemChoices& choices = context.options.items;
    uint32_t group = 0;
    const bool byGroup = !choices.groupText.empty();
    if (byGroup && (!host::ParseU32(choices.groupText, group) || group > 0xFF))
        return Refused("--group \"" + choices.groupText + "\" is not an item group (0x00 to 0xFF, such as 0x06)");
    std::vector<ItemView> items;
    for (ItemView& item : ReadAllItems()) {
        if (byGroup && (item.descriptor.id >> 24) != group) continue;
        if (!choices.nameFilter.empty() && Lower(item.name.value_or("")).find(Lower(choices.nameFilter)) == std::string::npos)
            continue;
        items.push_back(std::move(item));
    }
    if (!context.options.common.json) {
        // A terminal shows what a person sets and reads: the hidden items and the rows without a name
        // only when asked for.
        std::vector<ItemView> shown;
        for (const ItemView& item : items)
            if (choices.all || (!(item.descriptor.flags & ITEM_FLAG_HIDDEN) && item.name)) shown.push_back(item);
        std::cout << CutLines(ItemTable(shown), TerminalWidth()) << "\n" << ItemLegend();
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
    const ItemLookup found = LookUpItem(context.options.idText);
    if (!found.entry) return Refused(found.refusal);
    SayOthers(context.options.idText, found);
    std::string why;
    const auto groups = Groups(context.options.items.groupText, found.id, why);
    if (!groups) return Refused(why);
    std::vector<ItemView> views;
    std::vector<std::string> labels;
    if (groups->empty()) views.push_back(ReadItem(*found.entry));
    for (int g : *groups) {
        views.push_back(ReadGroup(*found.entry, g));
        labels.push_back(GroupLabel(g));
    }
    bool allAnswered = true;
    for (const ItemView& v : views) allAnswered = allAnswered && Succeeded(v.status);
    if (context.options.common.json) {
        nlohmann::ordered_json j = ItemJson(views[0]);
        if (groups->size() == 1) j["group"] = (*groups)[0];
        if (groups->size() > 1) {
            nlohmann::ordered_json all = nlohmann::ordered_json::array();
            for (size_t n = 0; n < views.size(); ++n) {
                const auto physical = PhysicalText(views[n]);
                all.push_back({{"group", (*groups)[n]},
                               {"status", views[n].status},
                               {"value", views[n].value},
                               {"physical", physical ? nlohmann::ordered_json(*physical) : nlohmann::ordered_json(nullptr)}});
            }
            j["groups"] = all;
        }
        PrintDocument(context, j);
    } else {
        std::cout << ItemTable(views, true, labels) << ItemDetails(views[0]);
    }
    return allAnswered ? kExitOk : kExitItemFailed;
}

int SetCommand(ToolContext& context) {
    const ItemChoices& choices = context.options.items;
    const ItemLookup found = LookUpItem(context.options.idText);
    if (!found.entry) return Refused(found.refusal);
    SayOthers(context.options.idText, found);
    std::string why;
    const auto groups = Groups(choices.groupText, found.id, why);
    if (!groups) return Refused(why);
    // The settings block of an internal voltage tells how its millivolts are counted; other items
    // need their descriptor only.
    const ItemView item = TakesSettingList(found.id) ? ReadItem(*found.entry) : DescribeItem(*found.entry);
    const std::string valueText = Joined(choices.valueWords);
    const ValueInput input = ParseValueText(item, valueText, choices.raw);
    if (!input.value) return Refused(input.refusal);

    SetRequest request;
    request.id = found.id;
    request.operation = context.Operation();
    request.value = *input.value;
    for (int g : *groups) request.groups.push_back({g, *input.value});
    const SetResult result = RunSet(request);
    const ItemView& after = result.readBack.front().item;
    if (context.options.common.json) {
        nlohmann::ordered_json j;
        j["id"] = IdText(found.id);
        j["operation"] = request.operation;
        j["status"] = result.status;
        j["item"] = ItemJson(after);
        if (!groups->empty()) {
            nlohmann::ordered_json all = nlohmann::ordered_json::array();
            for (const ReadBack& r : result.readBack)
                all.push_back({{"group", r.group}, {"status", r.item.status}, {"value", r.item.value}, {"held", r.held}});
            j["groups"] = all;
        }
        nlohmann::ordered_json steps = nlohmann::ordered_json::array();
        for (const SetStep& s : result.steps)
            steps.push_back({{"id", IdText(s.id)}, {"value", s.value}, {"operation", s.operation}, {"status", s.status}});
        j["steps"] = steps;
        j["warnings"] = result.warnings;
        PrintDocument(context, j);
    } else {
        std::vector<ItemView> views;
        std::vector<std::string> labels;
        for (const ReadBack& r : result.readBack) {
            views.push_back(r.item);
            labels.push_back(r.group >= 0 ? GroupLabel(r.group) : "");
        }
        std::cout << "set " << IdText(found.id) << " = " << WantedText(after, request.value)
                  << (groups->size() > 1 ? " in groups 0.." + std::to_string(groups->back())
                      : groups->size() == 1 ? " in group " + std::to_string(groups->front()) : "")
                  << ": " << StatusText(result.status) << "\n"
                  << ItemTable(views, true, labels);
    }
    // A set that failed midway may have changed the item all the same: say what it holds now.
    if (!result.Succeeded())
        std::cerr << "tunectl: the set of " << IdText(found.id) << " " << after.name.value_or("(no name)") << " failed ("
                  << StatusText(result.status) << "); the item now " << ReadBackText(after) << "\n";
    for (const std::string& w : result.warnings) std::cerr << "tunectl: warning: " << w << "\n";
    // An item that cannot be read (one only ever written) leaves its set unconfirmed: said, not claimed.
    if (result.Succeeded() && !result.readBack.front().readable)
        std::cerr << "tunectl: note: " << IdText(found.id) << " cannot be read back (" << StatusText(after.status)
                  << "), so the set is not confirmed\n";
    if (result.Succeeded() && !result.warnings.empty() && !(request.operation & OP_APPLY))
        std::cerr << "tunectl: --store alone writes the BIOS setting; the running value may change only at the next start\n";
    return result.Succeeded() && result.warnings.empty() ? kExitOk : kExitItemFailed;
}
