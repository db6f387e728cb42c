// The web console's firmware side: the update module loaded as romflash loads
// it, a capsule checked and kept, and an update of the kept capsule run with
// its progress told as events. Everything here runs on the board's worker.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/romflash/record_backup.h"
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
    // The kept capsule written, its progress told as events; returns the result (the module's code,
    // message and advice). With `backup`, the board's records are kept before the flash run and
    // checked after it, as romflash update does; the caller commits the copy once the state is saved.
    nlohmann::ordered_json Update(EventChannel& events, romflash::RecordBackup* backup);

private:
    bool EnsureModule(std::string& error);

    romflash::UpdateModule module_;
    bool loaded_ = false;
    std::vector<uint8_t> capsule_;
    std::string capsuleId_;
};
