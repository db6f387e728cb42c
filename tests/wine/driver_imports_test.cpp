// Calls every driver operation, and on 32-bit Register, through the import
// libraries the deliverables link with, as they would: the operations are
// found in KESMO.dll and NEMLO.dll by their undecorated names, their arguments
// arrive where the simulated board can see them, and on 32-bit each one
// removes exactly its argument bytes from the stack (stdcall), SEG32_CALLBACK
// none (cdecl). Under Wine a missing import only fails when it is called, so
// each one is called here.
#include <cstring>
#include <type_traits>

#include "hw/kesmo.h"
#include "sim/control.h"
#include "tests/wine/check.h"

#if defined(__i386__)
#include "plugin/registry.h"
#include "host/nemlo/nemlo_host.h"
#include "tests/wine/stack_probe.h"
#endif

namespace {

constexpr uint16_t kScratchPort = 0xB3;  // APM status byte: reads back what was written
constexpr uint16_t kIdlePort = 0x84;     // nothing decodes it
constexpr KesmoPhysAddr kBiosArea = 0xE0000;

uint64_t CounterValue(const char* name) {
    const int c = SimCounterByName(name);
    CHECK(c >= 0);
    return c < 0 ? 0 : SimCounterValue(static_cast<uint32_t>(c));
}

SimPortAccess LastPortAccess() {
    SimPortAccess a{};
    CHECK(SimPortLogCount() > 0);
    CHECK_EQ(SimPortLogEntry(SimPortLogCount() - 1, &a), 0);
    return a;
}

// The records travel by value on 32-bit and as the address of a copy on x86-64.
template <class Arg, class Record>
Arg AsArgument(const Record& record) {
    if constexpr (std::is_pointer_v<Arg>)
        return &record;
    else
        return record;
}

void PortOperations() {
    SetPortVal(kScratchPort, 0x5A, 1);
    SimPortAccess a = LastPortAccess();
    CHECK_EQ(a.port, kScratchPort);
    CHECK_EQ(a.value, 0x5Au);
    CHECK_EQ(a.size, 1);
    CHECK_EQ(a.write, 1);

    uint32_t value = 0xDEADBEEF;
    GetPortVal(kScratchPort, &value, 1);
    CHECK_EQ(value, 0x5Au);
    a = LastPortAccess();
    CHECK_EQ(a.port, kScratchPort);
    CHECK_EQ(a.write, 0);

    value = 0;
    GetPortVal(kIdlePort, &value, 4);
    CHECK_EQ(value, 0xFFFFFFFFu);
    CHECK_EQ(LastPortAccess().size, 4);

    KesmoRegisterImage image{};
    for (uint32_t i = 0; i < 7; ++i) image.word[i] = 0x11111111u * (i + 1);
    SetPortValReg(kScratchPort, 0xA5, 1, AsArgument<KesmoRegisterArg>(image));
    a = LastPortAccess();
    CHECK_EQ(a.port, kScratchPort);
    CHECK_EQ(a.value, 0xA5u);
    CHECK_EQ(a.write, 1);
}

void MemoryOperations() {
    const uint32_t openBefore = SimOpenMappingCount();
    KesmoHandle handle = 0;
    uint8_t* p = MapPhysToLin(kBiosArea + 0x123, 7, &handle);
    CHECK(p != nullptr);
    CHECK(handle != 0);
    CHECK_EQ(SimOpenMappingCount(), openBefore + 1);
    if (p != nullptr) {
        std::memcpy(p, "mapped", 7);
        char back[7] = {};
        CHECK_EQ(SimReadPhys(kBiosArea + 0x123, back, 7), 0);
        CHECK(std::memcmp(back, "mapped", 7) == 0);
    }
    const uint64_t unknownBefore = CounterValue("unmap_unknown");
    UnmapPhysicalMemory(handle, p);
    CHECK_EQ(SimOpenMappingCount(), openBefore);
    CHECK_EQ(CounterValue("unmap_unknown"), unknownBefore);

    KesmoHandle none = 1;
    CHECK(MapPhysToLin(0x12345000u, 0x100, &none) == nullptr);  // nothing decodes there
    CHECK_EQ(none, 0u);

    KesmoHandle block = 0;
    const KesmoPhysAddr phys = AllocatePhysMemory(0x2000, &block);
    CHECK(phys != 0);
    CHECK(block != 0);
    CHECK_EQ(SimLiveAllocationCount(), 1u);
    const uint64_t freeUnknownBefore = CounterValue("free_unknown");
    FreePhysMemory(block);
    CHECK_EQ(SimLiveAllocationCount(), 0u);
    CHECK_EQ(CounterValue("free_unknown"), freeUnknownBefore);
}

void MsrOperations() {
    const uint64_t readsBefore = CounterValue("msr_read");
    const uint64_t writesBefore = CounterValue("msr_write");
    uint64_t value = 0x0123456789ABCDEFull;
    KESMO_WriteMSR(0x1A0, &value);
    value = 0xFFFFFFFFFFFFFFFFull;
    KESMO_ReadMSR(0x1A0, &value);
    CHECK_EQ(value, SimReadMsr(0x1A0));
    CHECK_EQ(CounterValue("msr_read"), readsBefore + 1);
    CHECK_EQ(CounterValue("msr_write"), writesBefore + 1);
}

void SegmentCallback() {
    KesmoSegmentRecord record{0x7B001000, 0x00A00000, 0x1000, 0xCAFEF00D, 0x23};
    const uint32_t before = SimSegmentCallbackCount();
    SEG32_CALLBACK(0x1234, AsArgument<KesmoSegmentArg>(record));
    CHECK_EQ(SimSegmentCallbackCount(), before + 1);
    KesmoSegmentRecord seen{};
    CHECK_EQ(SimSegmentRecordAt(before, &seen), 0);
    CHECK(std::memcmp(&seen, &record, sizeof record) == 0);
}

#if defined(__i386__)
void KCDECL InfoProc(ItemDescriptor*) {}
void KCDECL GetProc(ItemStatus*) {}
void KCDECL SetProc(ItemStatus*) {}

void RegisterImport() {
    NemloClear();
    Register(InfoProc, GetProc, SetProc);
    CHECK_EQ(NemloEntryCount(), 1u);
    NemloEntry e{};
    CHECK_EQ(NemloEntryAt(0, &e), 0);
    CHECK(e.info == InfoProc);
    CHECK(e.get == GetProc);
    CHECK(e.set == SetProc);
    NemloClear();
}

// Each import through the stack probe: exactly its argument bytes removed (stdcall), none for
// SEG32_CALLBACK (cdecl), and the arguments still arriving where the board sees them. Repeated,
// so that a convention off by a word would have run the stack far away.
void ConventionsOnTheStack() {
    constexpr int kRounds = 2000;
    uint32_t value = 0;
    uint64_t msr = 0x55AA;
    KesmoHandle handle = 0;
    const uint32_t image[7] = {1, 2, 3, 4, 5, 6, 7};
    const uint8_t record[20] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0x23};
    uint32_t recordWords[5];
    std::memcpy(recordWords, record, sizeof recordWords);

    for (int round = 0; round < kRounds; ++round) {
        const uint32_t port = kScratchPort, byte = static_cast<uint32_t>(round & 0xFF);
        ProbeResult r = Probe(&SetPortVal, {port, byte, 1});
        CHECK_EQ(r.removedBytes, 12u);
        r = Probe(&GetPortVal, {port, Word(&value), 1});
        CHECK_EQ(r.removedBytes, 12u);
        CHECK_EQ(value, byte);
        r = Probe(&SetPortValReg, {port, byte ^ 0xFF, 1, image[0], image[1], image[2], image[3], image[4],
                                   image[5], image[6]});
        CHECK_EQ(r.removedBytes, 40u);
        CHECK_EQ(LastPortAccess().value, byte ^ 0xFF);

        r = Probe(&MapPhysToLin, {static_cast<uint32_t>(kBiosArea), 16, Word(&handle)});
        CHECK_EQ(r.removedBytes, 12u);
        CHECK(r.eax != 0);
        r = Probe(&UnmapPhysicalMemory, {static_cast<uint32_t>(handle), r.eax});
        CHECK_EQ(r.removedBytes, 8u);

        r = Probe(&KESMO_WriteMSR, {0x1A0, Word(&msr)});
        CHECK_EQ(r.removedBytes, 8u);
        r = Probe(&KESMO_ReadMSR, {0x1A0, Word(&msr)});
        CHECK_EQ(r.removedBytes, 8u);

        r = Probe(&AllocatePhysMemory, {0x1000, Word(&handle)});
        CHECK_EQ(r.removedBytes, 8u);
        CHECK(r.eax != 0);
        r = Probe(&FreePhysMemory, {static_cast<uint32_t>(handle)});
        CHECK_EQ(r.removedBytes, 4u);

        r = Probe(&SEG32_CALLBACK, {0x99, recordWords[0], recordWords[1], recordWords[2], recordWords[3],
                                    recordWords[4]});
        CHECK_EQ(r.removedBytes, 0u);

        r = Probe(&Register, {Word(InfoProc), Word(GetProc), Word(SetProc)});
        CHECK_EQ(r.removedBytes, 12u);
        if (wine_test::Failures() != 0) break;  // one round of messages is enough
    }
    CHECK_EQ(SimOpenMappingCount(), 0u);
    CHECK_EQ(SimLiveAllocationCount(), 0u);
    KesmoSegmentRecord seen{};
    CHECK_EQ(SimSegmentRecordAt(SimSegmentCallbackCount() - 1, &seen), 0);
    CHECK(std::memcmp(&seen, record, sizeof seen) == 0);
    CHECK(NemloEntryCount() >= 1);
    NemloClear();
}
#endif

}  // namespace

int main() {
    CHECK_EQ(SimSelectBoard("k900b"), 0);
    PortOperations();
    MemoryOperations();
    MsrOperations();
    SegmentCallback();
#if defined(__i386__)
    RegisterImport();
    ConventionsOnTheStack();
#endif
    return wine_test::Finish("driver_imports_test");
}
