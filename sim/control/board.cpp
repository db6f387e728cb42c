#include "sim/control.h"

#include <cstring>

#include "sim/core/board.h"

using sim::Board;


extern "C" {

int SimSelectBoard(const char* name) { return Board::SelectProfile(name) ? 0 : -1; }
void SimResetBoard(void) { Board::Instance().Reset(); }
const char* SimBoardName(void) { return Board::SelectedProfile().name; }
uint32_t SimBoardCount(void) { return static_cast<uint32_t>(sim::BoardProfiles().size()); }
const char* SimBoardNameAt(uint32_t i) { return i < SimBoardCount() ? sim::BoardProfiles()[i].name : nullptr; }
const char* SimBoardDescriptionAt(uint32_t i) {
    return i < SimBoardCount() ? sim::BoardProfiles()[i].description : nullptr;
}

uint32_t SimCounterCount(void) { return sim::kCounterCount; }
const char* SimCounterName(uint32_t c) { return c < sim::kCounterCount ? sim::kCounterNames[c] : nullptr; }
uint64_t SimCounterValue(uint32_t c) {
    return c < sim::kCounterCount ? Board::Instance().Count().Get(static_cast<sim::Counter>(c)) : 0;
}
int SimCounterByName(const char* name) {
    for (uint32_t c = 0; name && c < sim::kCounterCount; ++c)
        if (std::strcmp(sim::kCounterNames[c], name) == 0) return static_cast<int>(c);
    return -1;
}
void SimResetCounters(void) { Board::Instance().Count().Reset(); }

uint32_t SimOpenMappingCount(void) { return static_cast<uint32_t>(Board::Instance().Memory().OpenMappingCount()); }
uint32_t SimLiveAllocationCount(void) {
    return static_cast<uint32_t>(Board::Instance().Memory().LiveAllocationCount());
}
void SimInjectMapFailure(uint64_t start, uint64_t length) { Board::Instance().Memory().InjectMapFailure(start, length); }
void SimClearMapFailures(void) { Board::Instance().Memory().ClearMapFailures(); }
int SimReadPhys(uint64_t address, void* buffer, uint32_t length) {
    return Board::Instance().Memory().Read(address, buffer, length) ? 0 : -1;
}
int SimWritePhys(uint64_t address, const void* buffer, uint32_t length) {
    return Board::Instance().Memory().Write(address, buffer, length) ? 0 : -1;
}

uint64_t SimReadMsr(uint32_t index) { return Board::Instance().Msrs().Read(index); }
void SimWriteMsr(uint32_t index, uint64_t value) { Board::Instance().Msrs().Write(index, value); }

uint64_t SimVirtualTimeUs(void) { return Board::Instance().NowUs(); }
void SimSetTickCount(uint32_t ticks) { Board::Instance().SetTickCount(ticks); }
void SimSetSleepShortfallUs(uint32_t microseconds) { Board::Instance().SetSleepShortfallUs(microseconds); }

uint32_t SimTraceLineCount(void) { return static_cast<uint32_t>(Board::Instance().TraceLines().size()); }
const char* SimTraceLine(uint32_t i) {
    const auto& lines = Board::Instance().TraceLines();
    return i < lines.size() ? lines[i].c_str() : nullptr;
}
void SimClearTrace(void) { Board::Instance().ClearTrace(); }
void SimSetTraceEcho(int on) { Board::Instance().SetTraceEcho(on != 0); }

uint32_t SimPortLogCount(void) { return static_cast<uint32_t>(Board::Instance().Ports().Log().size()); }
int SimPortLogEntry(uint32_t i, SimPortAccess* out) {
    const auto& log = Board::Instance().Ports().Log();
    if (i >= log.size() || out == nullptr) return -1;
    const auto& a = log[i];
    *out = SimPortAccess{a.timeUs, a.value, a.port, a.size, static_cast<uint8_t>(a.write ? 1 : 0)};
    return 0;
}
void SimClearPortLog(void) { Board::Instance().Ports().ClearLog(); }

uint32_t SimFaultKindCount(void) { return sim::kFaultKindCount; }
const char* SimFaultName(uint32_t k) { return k < sim::kFaultKindCount ? sim::kFaultKinds[k].name : nullptr; }
void SimSeedFaults(uint32_t seed) { Board::Instance().Faults().Seed(seed); }
void SimArmFault(uint32_t k, uint32_t skip, uint32_t count) {
    if (k < sim::kFaultKindCount) Board::Instance().Faults().Arm(static_cast<sim::FaultKind>(k), skip, count);
}
void SimArmRandomFault(uint32_t k, uint32_t perMille) {
    if (k < sim::kFaultKindCount) Board::Instance().Faults().ArmRandom(static_cast<sim::FaultKind>(k), perMille);
}
void SimClearFaults(void) { Board::Instance().Faults().Clear(); }
uint64_t SimFaultsInjected(uint32_t k) {
    return k < sim::kFaultKindCount ? Board::Instance().Faults().Injected(static_cast<sim::FaultKind>(k)) : 0;
}

uint32_t SimSegmentCallbackCount(void) {
    return static_cast<uint32_t>(Board::Instance().SegmentRecords().size());
}
int SimSegmentRecordAt(uint32_t i, void* record) {
    const auto& records = Board::Instance().SegmentRecords();
    if (i >= records.size() || record == nullptr) return -1;
    std::memcpy(record, &records[i], sizeof(KesmoSegmentRecord));
    return 0;
}

int SimSaveState(const char* path) { return path && Board::Instance().SaveState(path) ? 0 : -1; }
int SimLoadState(const char* path) { return path && Board::Instance().LoadState(path) ? 0 : -1; }
void SimPowerCycle(void) { Board::Instance().PowerCycle(); }

}  // extern "C"
