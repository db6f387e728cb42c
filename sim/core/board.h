// The simulated board as the libraries see it through the driver and the
// OS services: memory, ports, MSRs, time, trace, counters, faults, devices.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim/core/counters.h"
#include "sim/core/device.h"
#include "sim/driver/driver_reads.h"
#include "sim/core/faults.h"
#include "sim/cpu/msr_file.h"
#include "sim/chipset/phys_memory.h"
#include "sim/chipset/port_bus.h"
#include "sim/core/profiles.h"
#include "sim/firmware/smi.h"
#include "sim/core/state_file.h"

namespace sim {

using CpuidHandler = std::function<void(uint32_t leaf, uint32_t subleaf, uint32_t out[4])>;
using SleepListener = std::function<void(uint32_t milliseconds)>;
using SegmentListener = std::function<void(uint32_t callbackValue, const KesmoSegmentRecord& record)>;

class Machine;
class StateFields;

class Board {
public:
    // The one board behind the driver, built on first use with the profile selected by then
    // (the default one unless SelectProfile came first).
    static Board& Instance();
    // Builds the named board once, throwing away whatever was built before; false for an unknown
    // name (nothing changes). Callers that only pick a board use this rather than Instance().Select.
    static bool SelectProfile(const char* profileName);
    // The selected profile, without building the board.
    static const BoardProfile& SelectedProfile();
    // Boards built in this process so far (a selection or a reset builds one).
    static uint64_t BuildCount();

    // Throws everything away and builds the named board afresh; false for an unknown name.
    bool Select(const char* profileName);
    void Reset() { Select(profile_->name); }
    const BoardProfile& Profile() const { return *profile_; }

    PhysMemory& Memory() { return memory_; }
    PortBus& Ports() { return ports_; }
    MsrFile& Msrs() { return msrs_; }
    Counters& Count() { return counters_; }
    FaultLayer& Faults() { return faults_; }
    // The driver reads that leave their output unwritten (none unless a test asks).
    UnwrittenReads& Unwritten() { return run_.unwritten; }
    // BIOS SMI handlers by command byte (devices register theirs at Attach).
    SmiDispatcher& Smi() { return smi_; }
    // Asked by a device at each chance of a fault; counts the faults injected.
    bool Fault(FaultKind kind) {
        const bool fire = faults_.Fire(kind);
        if (fire) counters_.Add(Counter::FaultInjected);
        return fire;
    }

    // Host CPU time the simulated BIOS spent serving SMIs while timing was on, so that a measurement
    // of a caller can take the firmware's share out. Off unless asked for: each SMI then reads the
    // thread's CPU clock twice (a system call each).
    void TimeSmiService(bool on) { run_.timeSmiService = on; }
    bool TimingSmiService() const { return run_.timeSmiService; }
    uint64_t SmiServiceCpuNs() const { return run_.smiServiceCpuNs; }
    void AddSmiServiceCpuNs(uint64_t ns) { run_.smiServiceCpuNs += ns; }

    // Virtual time.
    uint64_t NowUs() const { return run_.nowUs; }
    void Advance(uint64_t us) { run_.nowUs += us; }
    void Sleep(uint32_t milliseconds);
    uint32_t TickCount();
    // The OS's clock as the libraries see it: the tick count from now on, and how early a Sleep ends.
    void SetTickCount(uint32_t ticks) { run_.tickCountBase = ticks - static_cast<uint32_t>(run_.nowUs / 1000); }
    void SetSleepShortfallUs(uint32_t us) { run_.sleepShortfallUs = us; }
    void AddSleepListener(SleepListener listener) { run_.sleepListeners.push_back(std::move(listener)); }

    // Trace sink behind OutputDebugStringA.
    void Trace(const char* text);
    const std::vector<std::string>& TraceLines() const { return run_.trace; }
    void ClearTrace() { run_.trace.clear(); }
    void SetTraceEcho(bool on) { traceEcho_ = on; }

    // Processor identification.
    void SetCpuidHandler(CpuidHandler handler) { run_.cpuid = std::move(handler); }
    void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]);

    // The updater's segment callbacks arrive here (SEG32_CALLBACK).
    void SegmentCallback(uint32_t callbackValue, const KesmoSegmentRecord& record);
    void SetSegmentListener(SegmentListener listener) { run_.segmentListener = std::move(listener); }
    const std::vector<KesmoSegmentRecord>& SegmentRecords() const { return run_.segments; }

    // The devices of the board built last (sim/core/machine.h).
    Machine& Devices() { return *machine_; }
    const Machine& Devices() const { return *machine_; }

    // Persistent state of the devices that keep any, as a state file's bytes (sim/core/state_file.h).
    std::vector<uint8_t> StateImage() const;
    // The same as pieces: the devices' own bytes where they hold them as kept, else copies held in
    // `copies`. Valid until a device changes.
    StatePieces StateImagePieces(std::vector<std::vector<uint8_t>>& copies) const;
    // Whether these are the bytes the board last loaded but for its clock (the same checksum of the
    // other sections), i.e. the file they came from holds the same board: a command that changed no
    // device leaves the file alone, its time on the board's clock not kept.
    bool StateAsLoaded(const StatePieces& state) const { return run_.loaded && state.content == run_.loadedContent; }
    // The live sections the last loaded file lacked (those devices started as powered on).
    const std::vector<std::string>& MissingLiveSections() const { return run_.missingLive; }
    // All or nothing: every section is checked before any is loaded; on refusal every device is as it
    // was, and `error` says why.
    bool LoadStateImage(std::span<const uint8_t> file, std::string& error);
    // The same through a file, written atomically.
    bool SaveState(const std::string& path) const;
    bool LoadState(const std::string& path);
    // Power off and on again: every device is built afresh and takes back the state it keeps
    // (flash, variables, CMOS); counters, faults, logs and time start over. Then the BIOS boots and
    // programs the devices from its stored settings (sim/firmware/boot_settings.h).
    void PowerCycle();

private:
    // What a board run accumulates; a selection or a reset starts it over.
    struct RunState {
        UnwrittenReads unwritten;
        uint64_t nowUs = 0;
        uint32_t tickCountBase = 0;  // the tick count when the virtual clock read 0
        uint32_t sleepShortfallUs = 0;
        uint64_t smiServiceCpuNs = 0;
        bool timeSmiService = false;
        std::vector<SleepListener> sleepListeners;
        std::vector<std::string> trace;
        CpuidHandler cpuid;
        SegmentListener segmentListener;
        std::vector<KesmoSegmentRecord> segments;
        bool loaded = false;  // a whole state was loaded since the board was built, with this content
        StateChecksum loadedContent{};
        std::vector<std::string> missingLive;
    };

    Board();
    ~Board();
    static Board& Storage();
    void Build();
    // The board's clock as a live section: the virtual time and the tick count's base.
    static void ClockFields(StateFields& fields, uint64_t& nowUs, uint32_t& tickBase);

    const BoardProfile* profile_;
    bool built_ = false;
    bool traceEcho_ = false;
    // The buses keep their identity from run to run (callers hold them); they are cleared instead.
    Counters counters_;
    PhysMemory memory_{counters_};
    PortBus ports_{counters_};
    MsrFile msrs_;
    FaultLayer faults_;
    SmiDispatcher smi_;
    RunState run_;
    std::unique_ptr<Machine> machine_;
};

}  // namespace sim
