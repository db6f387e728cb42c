/*
 * Checks the watch options, then samples the sensors once or periodically and prints them as a
 * table, text lines or JSON. The parsed plan steers the sampling loop, which sleeps in short
 * slices so that a stop signal ends it between samples and still lets the closing output be
 * written. The result tells whether the latest sample had a value for each reading and no alarm,
 * and main turns it into the exit code.
 */
#include "host/tunectl/sensor_watch.h"

#include <cstdio>
#include <iostream>

#include "host/common/colour_output.h"
#include "host/common/numbers.h"
#include "host/common/stop_signals.h"
#include "host/common/utc_time.h"
#include "host/tunectl/sensors_view.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

constexpr uint32_t kMaxPeriodSeconds = 3600;
constexpr uint32_t kSleepSliceMs = 50;  // how soon an interrupt is noticed between samples

// Ctrl+C, SIGTERM or SIGHUP (the tool takes them over at its start) ends the watch.
bool Interrupted() { return host::StopSignal() != 0; }

void SleepSlice() {
#ifdef _WIN32
    Sleep(kSleepSliceMs);
#else
    // The nanosecond field must stay below one second, so a slice has to be shorter than 1000 ms;
    // 50 ms gives 50,000,000.
    const timespec t{0, static_cast<long>(kSleepSliceMs) * 1000000L};
    nanosleep(&t, nullptr);  // an interrupt ends it early, which is what we want
#endif
}

// Waits one period; false when interrupted meanwhile.
bool WaitPeriod(uint32_t seconds) {
    // Counts slices, not clock time: 1 s is 20 slices, and the time spent sampling comes on top.
    // The longest period, 3600 s, is 3,600,000 ms and fits in 32 bits.
    for (uint32_t slept = 0; slept < seconds * 1000 && !Interrupted(); slept += kSleepSliceMs) SleepSlice();
    return !Interrupted();
}

size_t LineCount(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Every item answered and no reading is past its limits.
bool AllWell(const std::vector<SensorReading>& readings) {
    for (const SensorReading& r : readings)
        if (!r.value) return false;
    return !AnyAlarm(readings);
}

}  // namespace

bool ParseWatchPlan(const std::string& watchText, const std::string& samplesText, WatchPlan& plan, std::string& error) {
    // Clears what the caller's plan held, so an option left out cannot keep an earlier value.
    plan = {};
    if (!watchText.empty()) {
        if (!host::ParseU32(watchText, plan.periodSeconds) || plan.periodSeconds == 0 ||
            plan.periodSeconds > kMaxPeriodSeconds) {
            error = "\"" + watchText + "\" is not a period in whole seconds (1 to 3600)";
            return false;
        }
        plan.watch = true;
    }
    if (!samplesText.empty()) {
        if (!plan.watch) {
            error = "--samples needs --watch";
            return false;
        }
        // Zero is refused here because the sampling loop takes 0 as "no limit".
        if (!host::ParseU32(samplesText, plan.samples) || plan.samples == 0) {
            error = "\"" + samplesText + "\" is not a number of samples (1 or more)";
            return false;
        }
    }
    return true;
}

nlohmann::ordered_json SensorSampleJson(uint32_t number, const std::string& time, uint32_t periodSeconds,
                                        const nlohmann::ordered_json& sensors) {
    nlohmann::ordered_json j;
    j["sample"] = number;
    j["time"] = time;
    j["periodSeconds"] = periodSeconds;
    j["sensors"] = sensors;
    return j;
}

bool WatchSensors(const WatchPlan& plan, bool json, const JsonFinish& finish) {
    const bool colour = !json && host::ColourWanted();
    if (!plan.watch) {
        const auto readings = SampleSensors();
        // The finisher adds keys, which needs an object, so the array of readings goes under
        // "sensors"; without a finisher the bare array is printed.
        if (json && finish) {
            nlohmann::ordered_json doc;
            doc["sensors"] = SensorJson(readings);
            finish(doc);
            std::cout << doc.dump(2) << "\n";
        } else {
            std::cout << (json ? SensorJson(readings).dump(2) + "\n" : SensorTable(readings, colour));
        }
        return AllWell(readings);
    }
    const bool redraw = !json && host::StdoutIsTerminal();
    size_t drawnLines = 0;
    bool answered = true;
    for (uint32_t n = 1; !Interrupted(); ++n) {
        const std::string time = host::Iso8601Utc(std::chrono::system_clock::now());
        const auto readings = SampleSensors();
        // Overwritten on each pass: an alarm that has cleared by the last sample does not fail the
        // command.
        answered = AllWell(readings);
        if (json) {
            // Dumped without indentation, so each sample is one line that a reader can parse as it
            // arrives.
            std::cout << SensorSampleJson(n, time, plan.periodSeconds, SensorJson(readings)).dump() << "\n";
        } else if (redraw) {
            const std::string screen = "Sample " + std::to_string(n) + " at " + time + ", every " +
                                       std::to_string(plan.periodSeconds) + " s (Ctrl+C ends)\n\n" +
                                       SensorTable(readings, colour);
            // Back to the first line drawn last time, and clear from there down.
            if (drawnLines) std::cout << "\033[" << drawnLines << "A\r\033[J";
            std::cout << screen;
            drawnLines = LineCount(screen);
        } else {
            std::cout << "sample " << n << " at " << time << ": " << SensorLine(readings);
        }
        std::cout.flush();
        // A reader that went away (a closed pipe) ends the watch as Ctrl+C does.
        if (!std::cout) break;
        // Tested before the wait, so the last sample ends the watch at once: 3 samples 10 s apart
        // wait twice, not three times.
        if (plan.samples != 0 && n >= plan.samples) break;
        if (!WaitPeriod(plan.periodSeconds)) break;
    }
    // An interrupted watch gets here too, so the finisher's keys still follow the samples as one
    // last line.
    if (json && finish) {
        nlohmann::ordered_json last = nlohmann::ordered_json::object();
        finish(last);
        std::cout << last.dump() << "\n";
    }
    return answered;
}
