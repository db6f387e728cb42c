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
// otherwise, with `json` one JSON document (one sample) or a JSON object a line (a watch: the
// sample's number, its time, the period and the readings). Alarms are coloured on a terminal
// unless NO_COLOR is set. False when the last sample had an item that failed to answer or a
// reading past its limits. With a `finish`, the JSON of one sample is the object {"sensors": [...]}
// handed to it, and a watch's JSON lines end with one more: the object {} handed to it.
// A watch's sample as one JSON line: {"sample", "time", "periodSeconds", "sensors"}.
nlohmann::ordered_json SensorSampleJson(uint32_t number, const std::string& time, uint32_t periodSeconds,
                                        const nlohmann::ordered_json& sensors);
bool WatchSensors(const WatchPlan& plan, bool json, const JsonFinish& finish = {});
