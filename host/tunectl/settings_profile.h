// Settings profiles: every offered, writable item's value saved as one JSON
// document, and such a document checked whole and applied back.
#pragma once
#include <cstdint>
#include <string>

#include "host/nemlo/nemlo_host.h"
#include "host/tunectl/json_finish.h"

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
