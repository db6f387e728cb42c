#include <gtest/gtest.h>

#include <cstring>

#include "hw/hw_status.h"
#include "hw/mmio.h"
#include "hw/msr.h"
#include "hw/pci_config.h"
#include "hw/phys_mapping.h"
#include "hw/port_io.h"
#include "sim/core/board.h"
#include "sim/chipset/chipset_layout.h"
#include "sim/control.h"
#include "sim/chipset/memory_map.h"
#include "tests/support/board_probes.h"

using namespace hw;

namespace {

using test_support::Counter;

class Primitives : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
    void TearDown() override {
        EXPECT_EQ(SimOpenMappingCount(), 0u);
        EXPECT_EQ(Counter("unmap_unknown"), 0u);
    }
};

// A port that answers every read with one word and keeps what is written.
class WordPort : public sim::PortDevice {
public:
    // The requested size is ignored, so a byte read that yields 0xD4 shows that the narrowing
    // happens outside the device.
    uint32_t In(uint16_t, unsigned) override { return 0xA1B2C3D4; }
    void Out(uint16_t, uint32_t value, unsigned size, const KesmoRegisterImage*) override {
        written = value;
        writtenSize = size;
    }
    uint32_t written = 0;
    unsigned writtenSize = 0;
};

TEST_F(Primitives, PortsAreReadAndWrittenInTheirWidths) {
    WordPort device;
    sim::Board::Instance().Ports().Attach(0x380, 0x383, &device);
    SimClearPortLog();
    EXPECT_EQ(PortReadByte(0x380), 0xD4);
    EXPECT_EQ(PortReadDword(0x380), 0xA1B2C3D4u);
    // The value is wider than a byte on purpose: 0x1234 must reach the device as 0x34 with size 1.
    PortWriteByte(0x381, 0x1234);
    EXPECT_EQ(device.written, 0x34u);
    EXPECT_EQ(device.writtenSize, 1u);
    SimPortAccess log[3];
    // ASSERT rather than EXPECT, because the loop and the checks below index exactly three
    // entries.
    ASSERT_EQ(SimPortLogCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(SimPortLogEntry(i, &log[i]), 0);
    EXPECT_EQ(log[0].size, 1);
    EXPECT_EQ(log[1].size, 4);
    EXPECT_TRUE(log[2].write);
    EXPECT_EQ(log[2].port, 0x381);
}

// A driver that returns without writing a read's result leaves the value the
// service started from: 0, not what the stack held (these tests build the
// services with uninitialised locals filled with a pattern).
TEST_F(Primitives, DriverResultsReadAsZeroWhenTheDriverLeavesThemUnwritten) {
    WordPort device;
    sim::Board::Instance().Ports().Attach(0x380, 0x383, &device);
    sim::Board::Instance().Msrs().Set(0x1A0, 0x850089);
    struct Case {
        const char* what;
        uint64_t (*read)();
        void (*leaveUnwritten)();
        uint64_t answered;
    };
    const Case cases[] = {
        {"a port's byte", [] { return uint64_t{PortReadByte(0x380)}; },
         [] { SimDriverLeavePortReadUnwritten(0x380); }, 0xD4},
        {"a port's dword", [] { return uint64_t{PortReadDword(0x380)}; },
         [] { SimDriverLeavePortReadUnwritten(0x380); }, 0xA1B2C3D4},
        {"an MSR", [] { return ReadMsr(0x1A0); }, [] { SimDriverLeaveMsrReadUnwritten(0x1A0); }, 0x850089},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimDriverWriteEveryRead();
        EXPECT_EQ(c.read(), c.answered);
        c.leaveUnwritten();
        EXPECT_EQ(c.read(), 0u);
    }
    SimDriverWriteEveryRead();
}

TEST_F(Primitives, MmioMapsTheWholePageHoldingTheRegister) {
    constexpr KesmoPhysAddr kRegister = 0xFEDC5998;
    const uint8_t ratio = 0x2A;
    ASSERT_EQ(SimWritePhys(kRegister, &ratio, 1), 0);
    // Reset after the value is planted, so that the counts below cover the single MmioRead8.
    SimResetCounters();
    uint8_t value = 0;
    EXPECT_EQ(MmioRead8(kRegister, &value), HW_STATUS_SUCCESS);
    EXPECT_EQ(value, 0x2A);
    EXPECT_EQ(Counter("map"), 1u);
    EXPECT_EQ(Counter("unmap"), 1u);
    // The one mapping spans the page from its first to its last byte.
    for (const uint64_t edge : {uint64_t{0xFEDC5000}, uint64_t{0xFEDC5FFF}}) {
        // One unmappable byte at either end of the page, far from offset 0x998, makes the read
        // fail. A mapping of the register alone would still succeed.
        SimInjectMapFailure(edge, 1);
        value = 0x77;
        EXPECT_EQ(MmioRead8(kRegister, &value), HW_STATUS_INVALID) << std::hex << edge;
        EXPECT_EQ(value, 0x77);
        SimClearMapFailures();
    }
    EXPECT_EQ(MmioWrite8(0xFEDC5994, 0x1C5), HW_STATUS_SUCCESS);
    uint8_t back = 0;
    // Read back through the simulator instead of MmioRead8, so an error in the read path cannot
    // hide one in the write.
    ASSERT_EQ(SimReadPhys(0xFEDC5994, &back, 1), 0);
    EXPECT_EQ(back, 0xC5);
}

TEST_F(Primitives, EveryWidthReadsLittleEndianInsideThePage) {
    const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    // The bytes fill offsets 0xFFC to 0xFFF, so each read below ends on the page's last byte. The
    // 16-bit read at 0xFFE takes 0x33 then 0x44, giving 0x4433.
    ASSERT_EQ(SimWritePhys(0xFEDC5FFC, bytes, 4), 0);
    uint8_t b = 0;
    uint16_t w = 0;
    uint32_t d = 0;
    EXPECT_EQ(MmioRead8(0xFEDC5FFF, &b), HW_STATUS_SUCCESS);
    EXPECT_EQ(MmioRead16(0xFEDC5FFE, &w), HW_STATUS_SUCCESS);
    EXPECT_EQ(MmioRead32(0xFEDC5FFC, &d), HW_STATUS_SUCCESS);
    EXPECT_EQ(b, 0x44);
    EXPECT_EQ(w, 0x4433);
    EXPECT_EQ(d, 0x44332211u);
    // A register straddling the page end would be read past the mapping: refused.
    d = 0xDEADBEEF;
    // Offset 0xFFE plus 4 bytes ends at 0x1002, two bytes past the page.
    EXPECT_EQ(MmioRead32(0xFEDC5FFE, &d), HW_STATUS_INVALID);
    EXPECT_EQ(d, 0xDEADBEEFu);
}

TEST_F(Primitives, AFailedMappingLeavesEveryOutputAloneAndSaysInvalid) {
    // Two pages are blocked: the first one of the PCI window, which holds device 0 function 0, and
    // the one with the registers. w and d pass through both kinds of read, so the comparisons
    // below cover both.
    SimInjectMapFailure(sim::kPcieWindowBase, 0x1000);
    SimInjectMapFailure(0xFEDC5000, 0x1000);
    uint8_t b = 0xAB;
    uint16_t w = 0xABCD;
    uint32_t d = 0xABCDEF01;
    EXPECT_EQ(MmioRead8(0xFEDC5998, &b), HW_STATUS_INVALID);
    EXPECT_EQ(MmioRead16(0xFEDC5998, &w), HW_STATUS_INVALID);
    EXPECT_EQ(MmioRead32(0xFEDC5998, &d), HW_STATUS_INVALID);
    EXPECT_EQ(MmioWrite8(0xFEDC5994, 0), HW_STATUS_INVALID);
    EXPECT_EQ(PciRead16(0, 0, 0, 0, &w), HW_STATUS_INVALID);
    EXPECT_EQ(PciRead32(0, 0, 0, 0x54, &d), HW_STATUS_INVALID);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(w, 0xABCD);
    EXPECT_EQ(d, 0xABCDEF01u);
    EXPECT_EQ(MmioRead32(0x12345678, &d), HW_STATUS_INVALID);  // nothing decodes there
}

// An address read from a firmware table may be 0 (no such table): such an
// address, like an empty length, is never offered to the driver.
TEST_F(Primitives, APhysMappingOfAddressZeroOrNoBytesIsNeverTried) {
    struct Case {
        const char* what;
        KesmoPhysAddr address;
        uint32_t length;
        bool mapped;
        uint64_t maps;  // mappings the driver was asked for
    };
    const Case cases[] = {
        {"address 0", 0, 36, false, 0},
        {"no bytes", 0xFEDC5998, 0, false, 0},
        {"a register page", 0xFEDC5000, 0x1000, true, 1},
        {"nothing decodes there", 0x12340000, 36, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimResetCounters();
        {
            const PhysMapping mapping(c.address, c.length);
            EXPECT_EQ(static_cast<bool>(mapping), c.mapped);
            EXPECT_EQ(SimOpenMappingCount(), c.mapped ? 1u : 0u);
        }
        EXPECT_EQ(Counter("map"), c.maps);
        EXPECT_EQ(Counter("unmap"), c.mapped ? 1u : 0u) << "released at the end of its scope";
    }
}

TEST_F(Primitives, PciReadsGoThroughTheConfigurationWindow) {
    struct Case {
        uint32_t device, function, offset;
        uint64_t physical;
    };
    // The address is 0xC0000000 + (device << 15) + (function << 12) + offset. For device 31,
    // function 4, offset 0x20 that is 0xF8000 + 0x4000 + 0x20, hence 0xC00FC020. The marker
    // carries device and function, here 0x5A001F04, so a read of the wrong function shows up.
    for (const Case c : {Case{0, 0, 0x54, 0xC0000054}, Case{2, 0, 0, 0xC0010000}, Case{31, 4, 0x20, 0xC00FC020}}) {
        const uint32_t marker = 0x5A000000 | c.device << 8 | c.function;
        ASSERT_EQ(SimWritePhys(c.physical, &marker, 4), 0);
        uint32_t d = 0;
        uint16_t w = 0;
        EXPECT_EQ(PciRead32(0, c.device, c.function, c.offset, &d), HW_STATUS_SUCCESS);
        EXPECT_EQ(PciRead16(0, c.device, c.function, c.offset, &w), HW_STATUS_SUCCESS);
        EXPECT_EQ(d, marker);
        EXPECT_EQ(w, marker & 0xFFFF);
    }
}

TEST_F(Primitives, TheBoardsFunctionsAnswerWhereTheServicesLook) {
    uint16_t smbusBase = 0;
    ASSERT_EQ(PciRead16(0, 31, 4, 0x20, &smbusBase), HW_STATUS_SUCCESS);
    // The low four bits are not part of the I/O base and are masked off before comparing.
    EXPECT_EQ(smbusBase & 0xFFF0, sim::chipset::kSmbusIoBase);
    uint16_t vendor = 0;
    ASSERT_EQ(PciRead16(0, 2, 0, 0, &vendor), HW_STATUS_SUCCESS);
    EXPECT_EQ(vendor, 0x8086);
    ASSERT_EQ(SimSelectBoard("k900b-no-igd"), 0);
    // An absent device still gives HW_STATUS_SUCCESS, because the window itself maps. Callers must
    // recognise it by the value 0xFFFF, not by the status.
    ASSERT_EQ(PciRead16(0, 2, 0, 0, &vendor), HW_STATUS_SUCCESS);
    EXPECT_EQ(vendor, 0xFFFF);  // no device answers
}

}  // namespace
