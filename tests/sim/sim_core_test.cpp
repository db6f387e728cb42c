/*
 * Exercises a simulated board from both sides: the driver-style calls that code under test would
 * make (mappings, ports, MSRs, sleeps, allocations) and the Sim control calls that select a board,
 * inject failures and read back what happened. An action on one side is checked through the other,
 * by counters, the port log, the virtual clock or physical memory. Each test begins on a newly
 * selected k900b board, and many expect exact totals, so they rely on that selection starting the
 * counts, log and clock afresh. Some go through the Board singleton to attach devices, set
 * registers, arm faults or register handlers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "hw/kesmo.h"
#include "platform/os.h"
#include "sim/core/board.h"
#include "sim/control.h"
#include "sim/chipset/memory_map.h"
#include "sim/core/state_file.h"

namespace {

// Looks a counter up by name, then reads it by index. EXPECT is used because gtest's ASSERT macros
// return without a value and so cannot stand in a function that returns one; the streamed name
// shows which lookup failed.
uint64_t Counter(const char* name) {
    const int c = SimCounterByName(name);
    EXPECT_GE(c, 0) << name;
    return SimCounterValue(static_cast<uint32_t>(c));
}

class SimCore : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs on a board that was not
    // selected.
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
};

TEST_F(SimCore, MappingsAreAccountedAndInjectedFailuresRefused) {
    KesmoHandle h = 0;
    uint8_t* p = MapPhysToLin(sim::kLegacyBiosBase + 0x10, 0x20, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SimOpenMappingCount(), 1u);
    // The byte is read back while the mapping is still open, so the pointer must be a live view of
    // board memory and not a copy written back on unmap.
    p[0] = 0x5A;
    uint8_t back = 0;
    ASSERT_EQ(SimReadPhys(sim::kLegacyBiosBase + 0x10, &back, 1), 0);
    EXPECT_EQ(back, 0x5A);
    UnmapPhysicalMemory(h, p);
    EXPECT_EQ(SimOpenMappingCount(), 0u);

    // The mapping below covers offsets 0xFF0 to 0x100F, so it starts before the failing byte at
    // 0x1000 and must be refused for touching it.
    SimInjectMapFailure(sim::kLegacyBiosBase + 0x1000, 1);
    EXPECT_EQ(MapPhysToLin(sim::kLegacyBiosBase + 0xFF0, 0x20, &h), nullptr);  // overlaps the failing byte
    EXPECT_EQ(MapPhysToLin(0x12345000, 0x10, &h), nullptr);                     // nothing decodes there
    EXPECT_EQ(MapPhysToLin(sim::kLegacyBiosBase + sim::kLegacyBiosSize - 4, 8, &h), nullptr);  // runs off the end
    // A refused mapping counts as an attempt too: one success and three refusals make 4 for "map"
    // and 3 for "map_failure".
    EXPECT_EQ(Counter("map"), 4u);
    EXPECT_EQ(Counter("map_failure"), 3u);
    EXPECT_EQ(Counter("unmap"), 1u);
    EXPECT_EQ(Counter("unmap_unknown"), 0u);
    UnmapPhysicalMemory(h, p);  // already released
    EXPECT_EQ(Counter("unmap_unknown"), 1u);
}

TEST_F(SimCore, AbsentPciDevicesReadAllOnes) {
    KesmoHandle h = 0;
    // PCIe configuration space gives each function 0x1000 bytes and each device eight functions,
    // 0x8000 bytes. This is bus 0, device 31, function 7, at offset 0xFF000. The mapping itself
    // succeeds; only the data says that nothing is there.
    uint8_t* p = MapPhysToLin(sim::kPcieWindowBase + 31 * 0x8000 + 7 * 0x1000, 4, &h);
    ASSERT_NE(p, nullptr);
    uint32_t v;
    std::memcpy(&v, p, 4);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    UnmapPhysicalMemory(h, p);
}

// A port device that answers every read with the last value written, whatever the port or width.
// sawImage describes the latest write only, while lastImage keeps the last image received even
// after a plain write.
class LatchPort : public sim::PortDevice {
public:
    uint32_t In(uint16_t, unsigned) override { return latched; }
    void Out(uint16_t, uint32_t value, unsigned, const KesmoRegisterImage* regs) override {
        latched = value;
        if (regs) lastImage = *regs;
        sawImage = regs != nullptr;
    }
    uint32_t latched = 0;
    bool sawImage = false;
    KesmoRegisterImage lastImage{};
};

TEST_F(SimCore, PortsReachTheirDeviceAndEveryAccessIsLogged) {
    LatchPort latch;
    // The bus is given the address of a local, so the board has to be reset before latch goes out
    // of scope.
    sim::Board::Instance().Ports().Attach(0x300, 0x303, &latch);
    // The latch stores what it is handed without masking, so reading back 0xA5 shows that the
    // value was narrowed before it reached the device.
    SetPortVal(0x301, 0x1A5, 1);
    uint32_t v = 0;
    GetPortVal(0x302, &v, 4);
    EXPECT_EQ(v, 0xA5u);  // a byte write carries only the low byte
    GetPortVal(0x400, &v, 1);
    EXPECT_EQ(v, 0xFFu) << "an undecoded port floats high";
    // Seven different values, so a swapped or shifted word would show in the checks of word 4 and
    // word 6.
    KesmoRegisterImage image{{1, 2, 3, 4, 5, 6, 7}};
#if defined(__x86_64__)
    // The call takes the image by pointer on x86-64 and by value elsewhere.
    SetPortValReg(0x300, 0x20, 1, &image);
#else
    SetPortValReg(0x300, 0x20, 1, image);
#endif
    EXPECT_TRUE(latch.sawImage);
    EXPECT_EQ(latch.lastImage.word[4], 5u);
    EXPECT_EQ(latch.lastImage.word[6], 7u);

    // The four are the write to 0x301, the reads of 0x302 and 0x400, and the register write to
    // 0x300. Entries run oldest first from 0, so index 2 is the undecoded read, which is logged
    // like the others, and index 4 is past the end.
    ASSERT_EQ(SimPortLogCount(), 4u);
    SimPortAccess a{};
    ASSERT_EQ(SimPortLogEntry(0, &a), 0);
    EXPECT_EQ(a.port, 0x301);
    EXPECT_EQ(a.write, 1);
    EXPECT_EQ(a.value, 0xA5u);
    ASSERT_EQ(SimPortLogEntry(2, &a), 0);
    EXPECT_EQ(a.port, 0x400);
    EXPECT_EQ(a.write, 0);
    EXPECT_EQ(SimPortLogEntry(4, &a), -1);
    EXPECT_EQ(Counter("port_write"), 2u);
    EXPECT_EQ(Counter("port_read"), 2u);
    sim::Board::Instance().Reset();  // the latch leaves before the board forgets it
}

TEST_F(SimCore, OverlappingPortRangesAnswerFromTheFirstAttachedAndALeftBoardForgetsThem) {
    LatchPort first, second;
    first.latched = 0x11;
    second.latched = 0x22;
    sim::Board::Instance().Ports().Attach(0x300, 0x301, &first);
    sim::Board::Instance().Ports().Attach(0x301, 0x302, &second);
    // Both ends of an attached range are included: 0x300 and 0x302 answer while 0x2FF and 0x303
    // float. Port 0x301 belongs to both devices and gives 0x11, from the first attached.
    const struct {
        uint16_t port;
        uint32_t expected;
    } cases[] = {{0x2FF, 0xFF}, {0x300, 0x11}, {0x301, 0x11}, {0x302, 0x22}, {0x303, 0xFF}};
    for (const auto& c : cases) {
        uint32_t v = 0;
        GetPortVal(c.port, &v, 1);
        EXPECT_EQ(v, c.expected) << std::hex << c.port;
    }
    sim::Board::Instance().Reset();
    uint32_t v = 0;
    GetPortVal(0x301, &v, 1);
    EXPECT_EQ(v, 0xFFu) << "a rebuilt board decodes only its own devices' ports";
}

TEST_F(SimCore, PortLogKeepsTheNewestAccessesOnceFullAndStartsOverWhenCleared) {
    constexpr uint32_t kCapacity = sim::PortBus::kLogCapacity;
    constexpr uint32_t kPast = 3;
    // Each write carries its own index in the low byte. With three writes too many, indices 0, 1
    // and 2 are dropped and the oldest entry left holds 3.
    for (uint32_t i = 0; i < kCapacity + kPast; ++i) SetPortVal(0x400, i & 0xFF, 1);
    ASSERT_EQ(SimPortLogCount(), kCapacity);
    SimPortAccess a{};
    ASSERT_EQ(SimPortLogEntry(0, &a), 0);
    EXPECT_EQ(a.value, kPast & 0xFF) << "the oldest kept is the first one not dropped";
    // Each access moves the virtual clock on by 1 us before it is stamped, so write i carries time
    // i + 1: 4 for index 3, and capacity + 3 for the last write.
    EXPECT_EQ(a.timeUs, kPast + 1);
    ASSERT_EQ(SimPortLogEntry(kCapacity - 1, &a), 0);
    EXPECT_EQ(a.value, (kCapacity + kPast - 1) & 0xFF);
    EXPECT_EQ(a.timeUs, uint64_t{kCapacity} + kPast);
    EXPECT_EQ(SimPortLogEntry(kCapacity, &a), -1);

    SimClearPortLog();
    // A null output is accepted, and the read still reaches the log.
    GetPortVal(0x401, nullptr, 1);
    ASSERT_EQ(SimPortLogCount(), 1u);
    ASSERT_EQ(SimPortLogEntry(0, &a), 0);
    EXPECT_EQ(a.port, 0x401);
    EXPECT_EQ(a.write, 0);
}

TEST_F(SimCore, MsrsKeepKnownRegistersAndCountAccesses) {
    // Setting a register through the board is not an access: the totals below count only the three
    // driver reads and the one driver write.
    sim::Board::Instance().Msrs().Set(0x1A0, 0x850089);
    uint64_t v = 0;
    KESMO_ReadMSR(0x1A0, &v);
    EXPECT_EQ(v, 0x850089u);
    const uint64_t w = 0x12345678ABCDEFull;
    KESMO_WriteMSR(0x1A0, &w);
    KESMO_ReadMSR(0x1A0, &v);
    EXPECT_EQ(v, w);
    // An unknown register writes 0 to the output rather than leaving it alone; v still held w
    // before this call.
    KESMO_ReadMSR(0xDEAD, &v);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(Counter("msr_read"), 3u);
    EXPECT_EQ(Counter("msr_write"), 1u);
}

TEST_F(SimCore, AReadLeftUnwrittenReachesTheDeviceButNotTheCallersOutput) {
    LatchPort latch;
    latch.latched = 0x5A;
    sim::Board::Instance().Ports().Attach(0x300, 0x303, &latch);
    sim::Board::Instance().Msrs().Set(0x1A0, 0x850089);
    sim::Board::Instance().Msrs().Set(0x1A2, 0x640000);
    SimDriverLeavePortReadUnwritten(0x301);
    SimDriverLeaveMsrReadUnwritten(0x1A0);
    SimResetCounters();
    SimClearPortLog();
    // The sentinel has no zero bytes and must survive whole at both widths, so even a partial
    // write to the output would be noticed.
    for (uint8_t size : {uint8_t{1}, uint8_t{4}}) {
        uint32_t v = 0xDEADBEEF;
        GetPortVal(0x301, &v, size);
        EXPECT_EQ(v, 0xDEADBEEFu) << int(size);
    }
    // Port 0x300 belongs to the same latch, so this shows that the mode goes by port number and
    // not by device.
    uint32_t neighbour = 0;
    GetPortVal(0x300, &neighbour, 1);
    EXPECT_EQ(neighbour, 0x5Au) << "only the chosen port";
    uint64_t m = 0xDEAD;
    KESMO_ReadMSR(0x1A0, &m);
    EXPECT_EQ(m, 0xDEADu);
    KESMO_ReadMSR(0x1A2, &m);
    EXPECT_EQ(m, 0x640000u) << "only the chosen MSR";
    // Two reads of 0x301 and one of 0x300.
    EXPECT_EQ(SimPortLogCount(), 3u) << "the unwritten reads still reach the port";
    EXPECT_EQ(Counter("port_read"), 3u);
    EXPECT_EQ(Counter("msr_read"), 2u);

    SimDriverWriteEveryRead();
    uint32_t v = 0;
    GetPortVal(0x301, &v, 1);
    EXPECT_EQ(v, 0x5Au);
    KESMO_ReadMSR(0x1A0, &m);
    EXPECT_EQ(m, 0x850089u);

    // A board selection ends the mode.
    SimDriverLeavePortReadUnwritten(0x301);
    SimDriverLeaveMsrReadUnwritten(0x1A0);
    ASSERT_EQ(SimSelectBoard("k900b"), 0);
    v = 0;
    GetPortVal(0x301, &v, 1);
    EXPECT_EQ(v, 0xFFu) << "an undecoded port floats high";
    // The profile's own value for this register is not fixed here; it is enough that the sentinel
    // was overwritten.
    m = 0xDEAD;
    KESMO_ReadMSR(0x1A0, &m);
    EXPECT_NE(m, 0xDEADu);
}

TEST_F(SimCore, VirtualClockEndsBusyWaitsAndCountsSleeps) {
    // No sleep happens in the loop, so it can end only if asking for the tick count itself moves
    // virtual time on.
    const uint32_t start = os::GetTickCount();
    int polls = 0;
    while (os::GetTickCount() - start < 12) ++polls;  // a 12 ms busy wait ends in virtual time
    EXPECT_GT(polls, 0);
    const uint64_t before = SimVirtualTimeUs();
    os::Sleep(1000);
    // Sleeping 1000 ms moves the clock by exactly 1000000 us. "sleep" counts calls, while
    // "sleep_ms" adds up the requested times, 1000 + 3.
    EXPECT_EQ(SimVirtualTimeUs() - before, 1000000u);
    os::Sleep(3);
    EXPECT_EQ(Counter("sleep"), 2u);
    EXPECT_EQ(Counter("sleep_ms"), 1003u);
}

// The OS's clock: a tick count that starts where the profile or the control
// API puts it and wraps, and sleeps that end early by a set amount.
TEST_F(SimCore, TheOsClockWrapsAndCanEndSleepsEarly) {
    SimSetTickCount(0xFFFFFFFE);
    const uint32_t before = os::GetTickCount();
    os::Sleep(3);
    // Unsigned subtraction stays right across the wrap: 0xFFFFFFFE plus 3 ms reads 1, and 1 -
    // 0xFFFFFFFE is 3 modulo 2^32.
    EXPECT_EQ(static_cast<uint32_t>(os::GetTickCount() - before), 3u);
    EXPECT_LT(os::GetTickCount(), 2u) << "wrapped past 0xFFFFFFFF";

    struct Case {
        uint32_t shortfallUs, ms;
        uint64_t sleptUs;
    };
    // The time slept is the request less the shortfall, never below zero: 10 ms less 700 us is
    // 9300 us, while a shortfall of 1000 or 5000 us uses up a 1 ms sleep entirely.
    for (const Case c : {Case{700, 1, 300}, Case{700, 10, 9300}, Case{1000, 1, 0}, Case{5000, 1, 0}, Case{0, 4, 4000}}) {
        SimSetSleepShortfallUs(c.shortfallUs);
        SimResetCounters();
        const uint64_t start = SimVirtualTimeUs();
        os::Sleep(c.ms);
        EXPECT_EQ(SimVirtualTimeUs() - start, c.sleptUs) << c.shortfallUs << " " << c.ms;
        EXPECT_EQ(Counter("sleep_ms"), c.ms) << "what was asked";
    }

    struct Board {
        const char* name;
        uint32_t firstTick;
        uint64_t sleptUs;  // by a 1 ms sleep
    };
    // Selecting k900b must also undo the tick count set above, since it is expected to read 0
    // again. The wrap profile starts 16 ms before the wrap, and the short-sleep one behaves like a
    // 700 us shortfall.
    for (const Board b : {Board{"k900b", 0, 1000}, Board{"k900b-tick-wrap", 0xFFFFFFF0, 1000},
                          Board{"k900b-short-sleeps", 0, 300}}) {
        ASSERT_EQ(SimSelectBoard(b.name), 0);
        EXPECT_EQ(os::GetTickCount(), b.firstTick) << b.name;
        const uint64_t start = SimVirtualTimeUs();
        os::Sleep(1);
        EXPECT_EQ(SimVirtualTimeUs() - start, b.sleptUs) << b.name;
    }
}

TEST_F(SimCore, AllocationsAreContiguousZeroedAndAccounted) {
    KesmoHandle a = 0, b = 0, c = 0;
    const KesmoPhysAddr pa = AllocatePhysMemory(0x20000, &a);
    const KesmoPhysAddr pb = AllocatePhysMemory(17, &b);
    ASSERT_NE(pa, 0u);
    ASSERT_NE(pb, 0u);
    // The later block starts at or after the end of the earlier one, so the two cannot overlap.
    EXPECT_GE(pb, pa + 0x20000);
    EXPECT_EQ(SimLiveAllocationCount(), 2u);
    EXPECT_EQ(AllocatePhysMemory(0x10000000, &c), 0u) << "larger than the pool";
    EXPECT_EQ(c, 0u);
    FreePhysMemory(a);
    FreePhysMemory(b);
    // Freeing the same handle twice is counted as unknown and does not disturb the live count.
    FreePhysMemory(b);
    EXPECT_EQ(SimLiveAllocationCount(), 0u);
    EXPECT_EQ(Counter("free_unknown"), 1u);
}

TEST_F(SimCore, TraceSinkKeepsLines) {
    os::OutputDebugString("hello\r\n");
    ASSERT_EQ(SimTraceLineCount(), 1u);
    EXPECT_STREQ(SimTraceLine(0), "hello\r\n");
    EXPECT_EQ(SimTraceLine(1), nullptr);
}

TEST_F(SimCore, ProfilesSelectByNameAndUnknownNamesAreRefused) {
    // A refused name leaves the current board selected.
    EXPECT_EQ(SimSelectBoard("no-such-board"), -1);
    EXPECT_STREQ(SimBoardName(), "k900b");
    for (uint32_t i = 0; i < SimBoardCount(); ++i) {
        ASSERT_EQ(SimSelectBoard(SimBoardNameAt(i)), 0);
        EXPECT_STREQ(SimBoardName(), SimBoardNameAt(i));
    }
    EXPECT_EQ(SimBoardNameAt(SimBoardCount()), nullptr);
}

TEST_F(SimCore, FirmwareTableServiceFollowsTheProfile) {
    void* kernel = os::LoadLibrary("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(os::GetProcAddress(kernel, "GetSystemFirmwareTable"), nullptr);
    EXPECT_EQ(os::GetProcAddress(kernel, "NoSuchExport"), nullptr);
    // The module handle from before the switch is used again: whether the export is found depends
    // on the board selected at the time of the lookup.
    ASSERT_EQ(SimSelectBoard("k900b-no-fwtable"), 0);
    EXPECT_EQ(os::GetProcAddress(kernel, "GetSystemFirmwareTable"), nullptr);
    EXPECT_EQ(os::LoadLibrary("user32.dll"), nullptr);
}

TEST_F(SimCore, FaultsFollowTheirPlanAndSeed) {
    sim::FaultLayer& f = sim::Board::Instance().Faults();
    // Two chances pass, one fires, then the plan is spent, which gives "..X..". Injected counts
    // the faults that fired, not the chances.
    f.Arm(sim::FaultKind::SmbusNack, 2, 1);
    std::string pattern;
    for (int i = 0; i < 5; ++i) pattern += f.Fire(sim::FaultKind::SmbusNack) ? 'X' : '.';
    EXPECT_EQ(pattern, "..X..");
    EXPECT_EQ(f.Injected(sim::FaultKind::SmbusNack), 1u);

    // Seeding and arming again on each run puts the generator back at its start, so equal seeds
    // must give the same 64 outcomes.
    auto run = [&](uint32_t seed) {
        f.Seed(seed);
        f.ArmRandom(sim::FaultKind::FlashReadBitFlip, 300);
        std::string s;
        for (int i = 0; i < 64; ++i) s += f.Fire(sim::FaultKind::FlashReadBitFlip) ? 'X' : '.';
        return s;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST_F(SimCore, StateFileRoundTripAndBadFilesRefused) {
    const std::string path = ::testing::TempDir() + "/board.state";
    EXPECT_EQ(SimSaveState(path.c_str()), 0);
    EXPECT_EQ(SimLoadState(path.c_str()), 0);
    EXPECT_EQ(SimLoadState((path + ".missing").c_str()), -1);
    std::FILE* f = std::fopen((path + ".bad").c_str(), "wb");
    std::fputs("not a state file", f);
    std::fclose(f);
    EXPECT_EQ(SimLoadState((path + ".bad").c_str()), -1);
}

}  // namespace

namespace {

TEST_F(SimCore, SmiCommandPortRunsTheHandlerOfTheCommandByte) {
    int served = 0;
    KesmoRegisterImage seen{};
    sim::Board::Instance().Smi().Register(0x42, [&](uint8_t, const KesmoRegisterImage& r) {
        ++served;
        seen = r;
    });
    KesmoRegisterImage image{{0, 0x7B011000, 0, 0, 0, 0, 0}};
#if defined(__x86_64__)
    SetPortValReg(0xB2, 0x42, 1, &image);
#else
    SetPortValReg(0xB2, 0x42, 1, image);
#endif
    SetPortVal(0xB2, 0x43, 1);  // no handler: the SMI still happens
    EXPECT_EQ(served, 1);
    EXPECT_EQ(seen.word[1], 0x7B011000u);
    // Both command writes count as SMIs, although only 0x42 had a handler to run.
    EXPECT_EQ(Counter("smi"), 2u);
}

}  // namespace

namespace {

TEST_F(SimCore, StateFileKeepsVariablesAndAMalformedFileChangesNothing) {
    constexpr const char* kSetupGuid = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9";
    // A name of this process alone: other builds may run the same test at the same time.
    const std::string path = ::testing::TempDir() + "/variables-" + std::to_string(getpid()) + ".state";
    ASSERT_EQ(SimWriteVariableField("Setup", kSetupGuid, 2, 1, 1), 0);
    ASSERT_EQ(SimSaveState(path.c_str()), 0);

    // A fresh board takes the saved value back.
    SimResetBoard();
    uint32_t v = 0;
    ASSERT_EQ(SimLoadState(path.c_str()), 0);
    ASSERT_EQ(SimReadVariableField("Setup", kSetupGuid, 2, 1, &v), 0);
    EXPECT_EQ(v, 1u);

    // The same file cut short in its last section is refused before any device changes.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
    std::fclose(in);
    const std::string cutPath = path + ".cut";
    std::FILE* out = std::fopen(cutPath.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size() - 1, out);
    std::fclose(out);
    // The field now differs from the 1 held in the file, so a load that took effect before the
    // refusal would show.
    ASSERT_EQ(SimWriteVariableField("Setup", kSetupGuid, 2, 1, 0), 0);
    EXPECT_EQ(SimLoadState(cutPath.c_str()), -1);
    ASSERT_EQ(SimReadVariableField("Setup", kSetupGuid, 2, 1, &v), 0);
    EXPECT_EQ(v, 0u) << "a refused state file must leave the board as it was";
}

// Every section is checked before any device takes its own: a file whose CMOS section would fit but
// whose variables do not leaves the CMOS as it was too.
TEST_F(SimCore, AStateRefusedByALaterDeviceLeavesTheEarlierOnesAsTheyWere) {
    // The board keeps 0x11 while the edited file will carry 0x22, so the byte read later tells
    // whether the CMOS section was applied.
    SimCmosWrite(0x40, 0x11);
    uint32_t size = 0;
    const uint8_t* bytes = SimStateBytes(&size);
    ASSERT_NE(bytes, nullptr);
    // Copied so that decoding and editing work on bytes the test owns.
    const std::vector<uint8_t> good(bytes, bytes + size);
    // The order matters: the edits below pick sections by index, 0 for the CMOS and 2 for the
    // variables, and the name checks guard those positions.
    constexpr std::string_view kSections[] = {"cmos", "flash-chip", "uefi-variables"};
    constexpr std::string_view kLiveSections[] = {
        "processor-msrs", "oc-mailbox",  "package-power-msrs", "pm1-event-block", "graphics-ratio-registers",
        "smbus-host-controller", "smbus-aux-regulators", "smbus-input-rail-regulator", "smbus-pmics",
        "smbus-vr-controller", "super-io", "pch-gpio-pads", "fan-controllers", "board-clock"};
    const sim::DecodedState decoded = sim::DecodeState(good, kSections, kLiveSections);
    ASSERT_EQ(decoded.error, "");
    // A section added to the board needs its name in one of the two lists, which now make 3 + 14 =
    // 17.
    ASSERT_EQ(decoded.sections.size(), std::size(kSections) + std::size(kLiveSections)) << "every section the board keeps";

    std::vector<uint8_t> cmos(decoded.sections[0].data.begin(), decoded.sections[0].data.end());
    ASSERT_EQ(decoded.sections[0].name, "cmos");
    cmos[0x40] = 0x22;
    std::vector<sim::StateSection> sections = decoded.sections;
    // Section data is a view, so cmos has to stay alive until both EncodeState calls are done.
    sections[0].data = cmos;
    ASSERT_EQ(sections[2].name, "uefi-variables");
    sections[2].data = sections[2].data.first(sections[2].data.size() - 1);
    // Encoding again wraps the shortened section in a well-formed file, so the refusal has to come
    // from the check of the variables and not from a truncated file.
    const std::vector<uint8_t> bad = sim::EncodeState(sections);

    char reason[256] = "";
    EXPECT_EQ(SimLoadStateBytes(bad.data(), static_cast<uint32_t>(bad.size()), reason, sizeof reason), -1);
    // The reason names the section that was refused, which rules out a refusal on account of the
    // edited CMOS.
    EXPECT_NE(std::string(reason).find("uefi-variables"), std::string::npos) << reason;
    EXPECT_EQ(SimCmosRead(0x40), 0x11);

    // The same edit with the variables whole is taken.
    sections[2] = decoded.sections[2];
    const std::vector<uint8_t> fine = sim::EncodeState(sections);
    // The counterpart to the refusal: the same CMOS edit loads once the variables are whole, so
    // the missing byte alone caused the -1.
    EXPECT_EQ(SimLoadStateBytes(fine.data(), static_cast<uint32_t>(fine.size()), reason, sizeof reason), 0) << reason;
    EXPECT_EQ(SimCmosRead(0x40), 0x22);
}

}  // namespace
