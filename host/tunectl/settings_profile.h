// Settings profiles: every offered, writable item's value saved as one JSON
// document, and such a document checked whole and applied back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/nemlo/nemlo_host.h"
#include "host/tunectl/json_finish.h"
#include "nlohmann/json.hpp"

struct ProfileApplyOptions {
    uint32_t operation = OP_STORE | OP_APPLY;
    bool dryRun = false;
    bool json = false;
    JsonFinish finish;  // for the JSON document
};

// A profile file is never larger than this (a few hundred items of a few lines each).
inline constexpr uint64_t kMaxProfileFileSize = 4ull << 20;

// Both return the tool's exit status: 0 done, 1 some SetItem failed, 2 a file that cannot be
// written, read or used (nothing was set).
int SaveProfile(const std::string& path, bool json, const JsonFinish& finish = {});
int ApplyProfile(const std::string& path, const ProfileApplyOptions& options);

// What `save` and `apply` do, without a file and without printing, for a caller that tells the
// result itself (the web console).
struct ProfileError {
    std::string id;  // the item the entry names, empty where it names none
    std::string text;
};
struct SavedProfile {
    nlohmann::ordered_json doc;           // {"items": [...]}, as `save` writes it
    nlohmann::ordered_json leftOut;       // [{"id", "name", "status"}]
    nlohmann::ordered_json outsideRange;  // [{"id", "name", "value", "range"}]
    std::vector<std::string> warnings;
};
SavedProfile CurrentProfile();
struct ProfileRun {
    std::vector<ProfileError> errors;  // the profile is refused whole (nothing set) when any
    nlohmann::ordered_json changes, failed, notHeld, skipped;  // as in apply's JSON document
};
// Checked whole, then set (a dry run sets nothing) and read back, as `apply` does.
ProfileRun RunProfile(const nlohmann::json& doc, uint32_t operation, bool dryRun);
