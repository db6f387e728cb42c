// tunectl: a host for the tuning plug-in on the simulated board. It loads the
// plug-in as a host application does and describes, reads and writes the
// items the plug-in registered.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "CLI/CLI.hpp"
#include "host/common/plugin_loader.h"
#include "host/tunectl/item_view.h"
#include "sim/control.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitItemFailed = 1;
constexpr int kExitUsage = 2;

bool ParseNumber(const std::string& text, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

bool Succeeded(int32_t status) { return status == STATUS_OK || status == (STATUS_OK | STATUS_DEFAULT); }

void PrintTrace() {
    for (uint32_t i = 0; i < SimTraceLineCount(); ++i) std::fputs(SimTraceLine(i), stderr);
}

std::string BoardList() {
    std::string s;
    for (uint32_t i = 0; i < SimBoardCount(); ++i)
        s += std::string("  ") + SimBoardNameAt(i) + "  " + SimBoardDescriptionAt(i) + "\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tunectl: describe, read and write the tuning plug-in's items on the simulated board"};
    app.fallthrough();
    // Options are "--name" everywhere, so a path such as /tmp/x.cap is never read as a "/name" option.
    app.allow_windows_style_options(false);
    std::string board = SimBoardName();
    std::string stateFile;
    bool trace = false, json = false;
    app.add_option("--board", board, "simulated board profile")->capture_default_str();
    app.add_option("--state", stateFile, "keep the board's variables and flash in this file between runs");
    app.add_flag("--trace", trace, "print the plug-in's debug trace on stderr");
    app.add_flag("--json", json, "print one JSON document on stdout");

    auto* list = app.add_subcommand("list", "every registered item in registration order");
    auto* boards = app.add_subcommand("boards", "the simulated board profiles");
    std::string idText, valueText;
    auto* get = app.add_subcommand("get", "read one item");
    get->add_option("ID", idText, "item id, such as 0x00060001")->required();
    bool store = false, apply = false;
    auto* set = app.add_subcommand("set", "write one item (store and apply unless one is chosen)");
    set->add_option("ID", idText, "item id")->required();
    set->add_option("VALUE", valueText, "value (index for range items)")->required();
    set->add_flag("--store", store, "write the item's BIOS setting");
    set->add_flag("--apply", apply, "program the running hardware");
    app.require_subcommand(1);
    CLI11_PARSE(app, argc, argv);

    if (boards->parsed()) {
        std::cout << BoardList();
        return kExitOk;
    }
    if (SimSelectBoard(board.c_str()) != 0) {
        std::cerr << "tunectl: unknown board \"" << board << "\"; boards:\n" << BoardList();
        return kExitUsage;
    }
    if (!stateFile.empty()) {
        if (std::FILE* f = std::fopen(stateFile.c_str(), "rb")) {
            std::fclose(f);
            if (SimLoadState(stateFile.c_str()) != 0) {
                std::cerr << "tunectl: " << stateFile << " is not a board state file\n";
                return kExitUsage;
            }
        }
    }

    ItemId id = 0;
    long long value = 0;
    if (get->parsed() || set->parsed()) {
        long long parsed = 0;
        if (!ParseNumber(idText, parsed) || parsed < 0 || parsed > 0xFFFFFFFFLL) {
            std::cerr << "tunectl: \"" << idText << "\" is not an item id\n";
            return kExitUsage;
        }
        id = static_cast<ItemId>(parsed);
    }
    if (set->parsed() && (!ParseNumber(valueText, value) || value < INT32_MIN || value > UINT32_MAX)) {
        std::cerr << "tunectl: \"" << valueText << "\" is not a 32-bit value\n";
        return kExitUsage;
    }

    NemloClear();
    LoadedLibrary plugin;
    if (!plugin.Load("tunelink32")) {
        std::cerr << "tunectl: " << plugin.Error() << "\n";
        return kExitUsage;
    }

    int exitCode = kExitOk;
    if (list->parsed()) {
        const auto items = ReadAllItems();
        if (json) {
            nlohmann::ordered_json all = nlohmann::ordered_json::array();
            for (const auto& item : items) all.push_back(ItemJson(item));
            std::cout << all.dump(2) << "\n";
        } else {
            std::cout << ItemTable(items);
        }
    } else {
        auto entry = FindEntry(id);
        if (!entry) {
            std::cerr << "tunectl: no registered item " << IdText(id) << "\n";
            exitCode = kExitUsage;
        } else if (get->parsed()) {
            const ItemView item = ReadItem(*entry);
            if (json)
                std::cout << ItemJson(item).dump(2) << "\n";
            else
                std::cout << ItemTable({item});
            exitCode = Succeeded(item.status) ? kExitOk : kExitItemFailed;
        } else {
            ItemStatus status{};
            status.value = static_cast<int32_t>(value);
            status.operation = (store || apply) ? ((store ? OP_STORE : 0) | (apply ? OP_APPLY : 0)) : (OP_STORE | OP_APPLY);
            entry->set(&status);
            const ItemView after = ReadItem(*entry);
            if (json) {
                nlohmann::ordered_json j;
                j["id"] = IdText(id);
                j["operation"] = status.operation;
                j["status"] = status.status;
                j["item"] = ItemJson(after);
                std::cout << j.dump(2) << "\n";
            } else {
                std::cout << "set " << IdText(id) << " = " << static_cast<int32_t>(value) << ": "
                          << StatusText(status.status) << "\n"
                          << ItemTable({after});
            }
            exitCode = Succeeded(status.status) ? kExitOk : kExitItemFailed;
        }
    }

    std::cout.flush();
    if (trace) PrintTrace();
    plugin.Unload();
    if (!stateFile.empty() && SimSaveState(stateFile.c_str()) != 0) {
        std::cerr << "tunectl: cannot save the board state to " << stateFile << "\n";
        return kExitUsage;
    }
    return exitCode;
}
