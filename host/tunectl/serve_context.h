// What the web console's request handlers share: the tool's context (options,
// state file, cost), the board's worker, the session token and the server's own
// address, the items' descriptors, the firmware side and whether an update runs.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/tunectl/serve_firmware.h"
#include "host/tunectl/serve_items.h"
#include "host/tunectl/serve_worker.h"
#include "host/tunectl/tool_context.h"

inline constexpr size_t kMaxCapsuleBody = 64u << 20;
inline constexpr size_t kMaxRequestBody = 1u << 20;

struct ServeContext {
    explicit ServeContext(ToolContext& context) : tool(context) {}

    ToolContext& tool;
    BoardWorker worker;
    std::string token;
    std::string authority;  // "127.0.0.1:PORT": the Host every request must name
    std::string origin;     // "http://127.0.0.1:PORT": the Origin every write must carry
    std::vector<ItemCatalogueEntry> catalogue;
    FirmwareService firmware;
    std::atomic<bool> updating{false};
    std::atomic<bool> stopping{false};
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // On the worker: the sample of a stream tick (ms since the start), shared by the streams of that tick.
    int64_t sampleTick = -1;
    std::string sampleText;

    // On the worker: the board written to the state file, as the tool does after a command.
    bool SaveState(std::string& error) {
        if (tool.options.common.stateFile.empty()) return true;
        return tool.state.Save(error);
    }
    const ItemCatalogueEntry* Find(ItemId id) const {
        for (const auto& e : catalogue)
            if (e.described.descriptor.id == id) return &e;
        return nullptr;
    }
};
