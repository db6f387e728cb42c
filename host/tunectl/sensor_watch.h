// `tunectl sensors` over time: one sample, or a sample every period until
// interrupted (Ctrl+C, SIGTERM, SIGHUP, a reader that went away) or, with a
// bound, after so many samples.
#pragma once
#include <cstdint>
#include <string>

#include "host/tunectl/json_finish.h"

struct WatchPlan {
    bool watch = false;
    uint32_t periodSeconds = 0;
    uint32_t samples = 0;  // 0: until interrupted
};

// From the texts of --watch and --samples (empty when not given); false with the reason.
bool ParseWatchPlan(const std::string& watchText, const std::string& samplesText, WatchPlan& plan, std::string& error);
// Takes the samples and prints them on stdout: redrawn in place on a terminal, a line a sample
// otherwise, a JSON array a line with `json`. False when the last sample had an item that
// failed to answer. With a `finish`, the JSON of one sample is the object {"sensors": [...]} handed
// to it, and a watch's JSON lines end with one more: the object {} handed to it.
bool WatchSensors(const WatchPlan& plan, bool json, const JsonFinish& finish = {});
