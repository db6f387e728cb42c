// The web console's firmware side: the update module loaded as romflash loads
// it, a capsule checked and kept, and an update of the kept capsule run with
// its progress told as events. Everything here runs on the board's worker.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/romflash/update_module.h"
#include "host/tunectl/serve_events.h"
#include "nlohmann/json.hpp"

class FirmwareService {
public:
    // romflash info's document with "bios_version", "bios_date" (of the flash), "flash_size",
    // "module_version" and "interface_version"; or {"error"} when the module does not load.
    nlohmann::ordered_json Info();
    // The capsule checked by the module (the caller has bounded its size); kept for an update when the
    // check answered. The HTTP status goes to `status` (200, 422 for a capsule too short, 500 no module).
    nlohmann::ordered_json Check(std::vector<uint8_t> capsule, int& status);
    // Whether `id` names the capsule kept by the last check.
    bool HasCapsule(const std::string& id) const { return !capsule_.empty() && id == capsuleId_; }
    // The kept capsule written: progress events, then the result event, then the channel closed.
    // Returns the module's code.
    uint32_t Update(EventChannel& events);

private:
    bool EnsureModule(std::string& error);

    romflash::UpdateModule module_;
    bool loaded_ = false;
    std::vector<uint8_t> capsule_;
    std::string capsuleId_;
};
