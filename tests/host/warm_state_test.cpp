// The board kept in a state file as a machine that keeps running: a live
// setting made in one run is there in the next, a reboot brings the devices
// back to their power-on values and the BIOS programs what it stores, and a
// state file is loaded whole, in part (a live section missing) or not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "nlohmann/json.hpp"
#include "sim/control.h"
#include "sim/core/state_file.h"
#include "tests/host/romflash/tool_suite.h"
#include "tests/host/run_tool.h"
#include "tests/host/state_sections.h"

namespace {

using tool_test::RunResult;
using tool_test::Slurp;
using tool_test::Spit;

class WarmState : public ::testing::Test {
protected:
    void SetUp() override { dir_ = tool_test::WorkDir(); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string State() const { return dir_ + "/board.state"; }
    RunResult Tunectl(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--state", State()});
        return tool_test::Run(TUNECTL_PATH, args);
    }
    // The item's value as the next run reads it.
    int64_t Get(const std::string& id) const {
        const RunResult r = Tunectl({"--json", "get", id});
        EXPECT_EQ(r.exitCode, 0) << id << ": " << r.err;
        const nlohmann::json j = tool_test::Json(r);
        return j.contains("value") ? j["value"].get<int64_t>() : INT64_MIN;
    }
    // A set that reads back what it wrote; `readsBack` false: a --store whose running value changes
    // only at the next start (told, exit status 1).
    void Set(const std::string& id, int64_t value, const char* how, bool readsBack = true) const {
        const RunResult r = Tunectl({"set", id, std::to_string(value), how});
        ASSERT_EQ(r.exitCode, readsBack ? 0 : 1) << id << " " << how << ": " << r.out << r.err;
        if (!readsBack) {
            EXPECT_NE(r.err.find("may change only at the next start"), std::string::npos) << r.err;
        }
    }
    void Reboot() const {
        const RunResult r = Tunectl({"reboot"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::string dir_;
};

// One item of each family the board keeps live in its devices, with a value other than its power-on one.
struct LiveItem {
    const char* family;
    const char* id;
    int64_t powerOn;
    int64_t set;
};
const LiveItem kLiveItems[] = {
    {"a CPU ratio (MSR 0x620 and the mailbox)", "0x030600FD", 42, 30},
    {"a VRM load-line", "0x0E080020", 3, 5},
    {"a PMIC voltage", "0x030E0016", 60, 70},
    {"a chipset pad item", "0x03020039", 0, 2},
    {"a package power limit", "0x0B060081", 253, 95},
    {"a regulator rail on the SMBus", "0x0302001B", 11, 20},
};

TEST_F(WarmState, ALiveSettingIsThereInTheNextRunUntilAReboot) {
    for (const LiveItem& item : kLiveItems) {
        SCOPED_TRACE(item.family);
        std::filesystem::remove(State());
        ASSERT_EQ(Get(item.id), item.powerOn);
        Set(item.id, item.set, "--apply");
        EXPECT_EQ(Get(item.id), item.set) << "the next run sees the same running board";
        Reboot();
        EXPECT_EQ(Get(item.id), item.powerOn) << "a live change is gone after a power cycle";
    }
}

// The monitor's rails follow the regulators that drive them, as the next run finds them kept.
TEST_F(WarmState, TheNextRunsReadingsFollowTheKeptRegulators) {
    const auto volts = [this](const char* id) {
        for (const auto& s : tool_test::Json(Tunectl({"--json", "sensors"})))
            if (s["id"] == id) return s["value"].get<double>();
        return -1.0;
    };
    struct Rail {
        const char* what;
        const char* setting;
        int64_t value;
        const char* reading;
        double risesBy;  // V
    };
    const Rail rails[] = {
        {"the memory controller's rail: 19 steps of 10 mV", "0x0302001B", 30, "0x06020083", 0.190},
        {"the core rail: an offset of 33 steps of 5 mV", "0x03020027", 160, "0x06020011", 0.165},
    };
    for (const Rail& r : rails) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove(State());
        const double before = volts(r.reading);
        Set(r.setting, r.value, "--apply");
        EXPECT_NEAR(volts(r.reading), before + r.risesBy, 0.016) << "within the divider's resolution";
        Reboot();
        EXPECT_NEAR(volts(r.reading), before, 0.008);
    }
}

// The watchdog is only ever written: the next run's board holds the timer running, counted down on
// the board's clock, which the state keeps.
TEST_F(WarmState, AWatchdogStartedInOneRunRunsInTheNext) {
    Set("0x11060007", 30, "--apply");
    const auto remaining = [this] {
        const std::vector<uint8_t> bytes = Slurp(State());
        char reason[256] = "";
        EXPECT_EQ(SimLoadStateBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), reason, sizeof reason), 0) << reason;
        return SimWatchdogRemainingUs();
    };
    const uint64_t first = remaining();
    EXPECT_GT(first, 0u);
    EXPECT_LE(first, 30'000'000u);
    Set("0x030E0016", 70, "--apply");  // another run that changes the board: its time is kept too
    const uint64_t later = remaining();
    EXPECT_GT(later, 0u);
    EXPECT_LT(later, first);
    Reboot();
    EXPECT_EQ(remaining(), 0u) << "a power cycle stops the timer";
}

// Stored settings: the BIOS reads them at power-on and programs the devices; the items that read the
// device see them only after the reboot ("CPU Fan" reads its stored byte at once).
struct StoredItem {
    const char* what;
    const char* id;
    int64_t powerOn;
    int64_t stored;
    bool seenBeforeReboot;
};
const StoredItem kStoredItems[] = {
    {"a regulator rail (memory controller)", "0x0302001B", 11, 20, false},
    {"a regulator rail below its default (PCH core)", "0x03020037", 12, 5, false},
    {"the chipset's 1.8 V rail on its pads", "0x03020039", 0, 3, false},
    {"a fan header's control setting", "0x04070010", 0, 1, true},
};

TEST_F(WarmState, AStoredSettingIsWhatTheBiosProgramsAtPowerOn) {
    for (const StoredItem& item : kStoredItems) {
        SCOPED_TRACE(item.what);
        std::filesystem::remove(State());
        Set(item.id, item.stored, "--store", item.seenBeforeReboot);
        EXPECT_EQ(Get(item.id), item.seenBeforeReboot ? item.stored : item.powerOn);
        Reboot();
        EXPECT_EQ(Get(item.id), item.stored);
        Reboot();
        EXPECT_EQ(Get(item.id), item.stored) << "applied at every power-on";
    }
}

// The turbo ratios the BIOS stores per core group take effect at power-on once the commit marked them;
// here the variables are written directly, to show the commit mark decides.
TEST_F(WarmState, StoredTurboRatiosAreProgrammedAtPowerOnOnceCommitted) {
    constexpr const char* kOcmr = "VARSTORE_OCMR_SETTINGS_NAME";
    constexpr const char* kGuid = "A3A3B874-7636-4182-BA1E-F52C584494E3";
    struct Case {
        const char* what;
        uint32_t mark;
        uint64_t performance, efficient;
    };
    const Case cases[] = {
        {"committed", 2, 0x373737373737'3C3Dull, 0x2B2B2B2B2B2B'2B2Dull},
        {"staged, not committed", 1, 0x3737373737373A3Aull, 0x2B2B2B2B2B2B2B2Bull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SimSelectBoard("k900b"), 0);
        for (uint32_t mark : {0x37u, 0x49u}) ASSERT_EQ(SimWriteVariableField(kOcmr, kGuid, mark, 1, c.mark), 0);
        ASSERT_EQ(SimWriteVariableField(kOcmr, kGuid, 0x38, 1, 61), 0);  // group 0
        ASSERT_EQ(SimWriteVariableField(kOcmr, kGuid, 0x39, 1, 60), 0);  // group 1; the others 0: the processor's
        ASSERT_EQ(SimWriteVariableField(kOcmr, kGuid, 0x4A, 1, 45), 0);
        SimPowerCycle();
        EXPECT_EQ(SimReadMsr(0x1AD), c.performance);
        EXPECT_EQ(SimReadMsr(0x650), c.efficient);
    }
}

// The ratio protocol through the tools, per core group: a stored ratio is the running one after a
// power cycle, a live one is held by the next run and undone by the next power cycle.
TEST_F(WarmState, ACoreGroupsRatioTakesTheLivePathAndTheBiosPath) {
    constexpr const char* kRatio = "0x03060013";  // "Performance Core Ratio"
    const auto ratioOf = [this](int group) {
        const RunResult r = Tunectl({"--json", "get", kRatio, "--group", std::to_string(group)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return tool_test::Json(r)["value"].get<int64_t>();
    };
    const int64_t powerOn0 = ratioOf(0), powerOn1 = ratioOf(1);
    const RunResult stored = Tunectl({"set", kRatio, "20", "--store", "--group", "1"});
    EXPECT_EQ(stored.exitCode, 1) << "the running ratio changes only at the next start: " << stored.err;
    EXPECT_EQ(ratioOf(1), powerOn1);
    Reboot();
    EXPECT_EQ(ratioOf(1), 20) << "the BIOS programmed the stored ratio";
    EXPECT_EQ(ratioOf(0), powerOn0) << "another group's ratio was not stored";
    const RunResult live = Tunectl({"set", kRatio, "22", "--group", "0"});
    EXPECT_EQ(live.exitCode, 0) << live.err;
    EXPECT_EQ(ratioOf(0), 22) << "the next run sees the running board";
    EXPECT_EQ(ratioOf(1), 20);
    Reboot();
    EXPECT_EQ(ratioOf(0), powerOn0) << "a live ratio lasts until the power cycle";
    EXPECT_EQ(ratioOf(1), 20) << "a stored one is programmed at every power-on";
}

// Applying a profile leaves the board holding it: the next dry run proposes nothing.
TEST_F(WarmState, AnAppliedProfileIsHeldByTheNextRun) {
    const std::string profile = dir_ + "/p.json";
    ASSERT_EQ(Tunectl({"save", profile}).exitCode, 0);
    const std::vector<uint8_t> saved = Slurp(profile);
    nlohmann::json p = nlohmann::json::parse(saved.begin(), saved.end());
    for (auto& entry : p["items"])
        for (const LiveItem& item : kLiveItems)
            if (entry["id"] == item.id) entry["value"] = item.set;
    const std::string text = p.dump();
    Spit(profile, std::vector<uint8_t>(text.begin(), text.end()));
    const RunResult applied = Tunectl({"--json", "apply", profile, "--apply"});
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    EXPECT_EQ(tool_test::Json(applied)["changes"].size(), std::size(kLiveItems));
    const RunResult dry = Tunectl({"--json", "apply", profile, "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_TRUE(tool_test::Json(dry)["changes"].empty()) << dry.out;
}

// What the tools are told per run is not kept: a sensor value and an armed fault.
TEST_F(WarmState, SensorValuesAndFaultsAreForTheirRunOnly) {
    const auto cpuTemperature = [](const RunResult& r) {
        for (const auto& s : tool_test::Json(r))
            if (s["id"] == "0x06030012") return s["value"];
        return nlohmann::json();
    };
    const RunResult before = Tunectl({"--json", "sensors"});
    const RunResult hot = Tunectl({"--sensor", "temperature:0=97", "--json", "sensors"});
    EXPECT_EQ(cpuTemperature(hot), 97.0);
    EXPECT_EQ(cpuTemperature(Tunectl({"--json", "sensors"})), cpuTemperature(before));

    const RunResult faulted = Tunectl({"--fault", "smbus_nack", "set", "0x030E0016", "70"});
    EXPECT_EQ(faulted.exitCode, 1) << faulted.err;
    const RunResult next = Tunectl({"set", "0x030E0016", "70"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(Get("0x030E0016"), 70);
}

// A state file is taken whole or refused as it stands; one of this format without some live sections
// is a board whose devices without a section have just been powered on, told once.
TEST_F(WarmState, AStateFileIsLoadedWholeInPartOrNotAtAll) {
    Set("0x030600FD", 30, "--apply");  // the processor's registers
    Set("0x030E0016", 70, "--apply");  // a PMIC's
    const std::vector<uint8_t> good = Slurp(State());
    const auto sections = tool_test::StateSections(good);
    ASSERT_EQ(sections.count("processor-msrs"), 1u);
    const auto reencoded = [&good](const std::function<void(std::vector<sim::StateSection>&)>& edit) {
        std::vector<sim::StateSection> list;
        const auto all = tool_test::StateSections(good);
        // In the file's order, pointing into `good`.
        for (size_t pos = 12; list.size() < all.size();) {
            uint32_t n, length;
            std::memcpy(&n, good.data() + pos, 4);
            std::memcpy(&length, good.data() + pos + 4 + n, 4);
            list.push_back({std::string_view(reinterpret_cast<const char*>(good.data() + pos + 4), n),
                            std::span<const uint8_t>(good.data() + pos + 8 + n, length)});
            pos += 8 + n + length;
        }
        edit(list);
        return sim::EncodeState(list);
    };
    const std::vector<uint8_t> badBool = {2};
    struct Refused {
        const char* what;
        std::vector<uint8_t> file;
        const char* says;
    };
    const std::vector<Refused> refused = {
        {"cut short by a byte", std::vector<uint8_t>(good.begin(), good.end() - 1), "damaged or cut short"},
        {"a bit of a live section flipped",
         [&] {
             auto f = good;
             f[f.size() - 16 - 6] ^= 0x04;  // inside the board's clock, the last section
             return f;
         }(),
         "damaged or cut short"},
        {"a live section a byte short", reencoded([](auto& s) {
             for (auto& x : s)
                 if (x.name == "pm1-event-block") x.data = x.data.first(x.data.size() - 1);
         }),
         "the pm1-event-block section (7 bytes) does not fit this board"},
        {"a live field out of its form (a bool of 2)", reencoded([&badBool](auto& s) {
             for (auto& x : s)
                 if (x.name == "smbus-host-controller") {
                     static std::vector<uint8_t> data;
                     data.assign(x.data.begin(), x.data.end());
                     data[1] = badBool[0];  // the in-use flag
                     x.data = data;
                 }
         }),
         "the smbus-host-controller section"},
        {"a live section of a board with other memory modules", reencoded([](auto& s) {
             for (auto& x : s)
                 if (x.name == "smbus-pmics") {
                     static std::vector<uint8_t> data;
                     data.assign(x.data.begin(), x.data.end());
                     data[0] ^= 1;
                     x.data = data;
                 }
         }),
         "the smbus-pmics section"},
        {"a live section twice", reencoded([](auto& s) { s.push_back(s[3]); }), "appears twice"},
        {"the format before the live sections", [&] {
             auto f = good;
             f[7] = '3';
             return f;
         }(),
         "earlier state format (VELDSIM3"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        Spit(State(), r.file);
        const RunResult run = Tunectl({"get", "0x030600FD"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
        EXPECT_EQ(Slurp(State()), r.file) << "a refused state is left as it is";
    }

    Spit(State(), reencoded([](auto& s) {
        std::erase_if(s, [](const sim::StateSection& x) { return x.name == "processor-msrs"; });
    }));
    const RunResult partial = Tunectl({"--json", "get", "0x030600FD"});
    EXPECT_EQ(partial.exitCode, 0) << partial.err;
    const std::string note = "holds no live state of processor-msrs: they start as a board just powered on";
    const size_t at = partial.err.find(note);
    EXPECT_NE(at, std::string::npos) << partial.err;
    EXPECT_EQ(partial.err.find(note, at + 1), std::string::npos) << "said once";
    EXPECT_EQ(tool_test::Json(partial)["value"], 42) << "the processor as powered on";
    EXPECT_EQ(Get("0x030E0016"), 70) << "the PMIC as it was kept";
    EXPECT_EQ(tool_test::StateSections(Slurp(State())).count("processor-msrs"), 1u) << "saved whole again";
    EXPECT_EQ(Tunectl({"get", "0x030600FD"}).err.find(note), std::string::npos);
}

// A reboot needs a board kept between runs; both tools power-cycle the same file.
TEST_F(WarmState, RebootWorksOnAStateFileOnly) {
    for (const char* tool : {TUNECTL_PATH, ROMFLASH_PATH}) {
        SCOPED_TRACE(tool);
        const RunResult none = tool_test::Run(tool, {"reboot"});
        EXPECT_EQ(none.exitCode, 2);
        EXPECT_NE(none.err.find("reboot needs --state FILE"), std::string::npos) << none.err;
        EXPECT_NE(none.err.find("nothing to reboot"), std::string::npos) << none.err;
        Set("0x030600FD", 30, "--apply");
        const RunResult r = tool_test::Run(tool, {"--state", State(), "--json", "reboot"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(tool_test::Json(r)["rebooted"], true);
        EXPECT_EQ(Get("0x030600FD"), 42);
    }
    const RunResult broken = [this] {
        auto f = Slurp(State());
        f.resize(f.size() - 1);
        Spit(State(), f);
        return Tunectl({"reboot"});
    }();
    EXPECT_EQ(broken.exitCode, 2) << "a damaged state is not rebooted over";
}

}  // namespace
