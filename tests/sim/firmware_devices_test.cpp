// The simulated BIOS and chipset seen from the outside: the tables an OS
// would check, the PM1 registers' write-one-to-clear bits, the variable
// store's persistence and the field service's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "hw/kesmo.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/core/board.h"
#include "sim/chipset/chipset_layout.h"
#include "sim/control.h"
#include "sim/firmware/firmware_layout.h"
#include "sim/chipset/memory_map.h"
#include "sim/chipset/pm1_event_block.h"
#include "sim/firmware/uefi_variables.h"

namespace {

namespace L = sim::acpi_layout;
// A GUID alone does not pick a variable: five names in the variables table below share this one,
// so each lookup needs the name and the GUID together.
constexpr const char* kSetupGuid = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9";

// A refused read is reported without ending the test, and the buffer still comes back at the full
// length asked for, so callers can index it without a size check of their own.
std::vector<uint8_t> Phys(uint64_t address, size_t length) {
    std::vector<uint8_t> bytes(length);
    EXPECT_EQ(SimReadPhys(address, bytes.data(), static_cast<uint32_t>(length)), 0);
    return bytes;
}
// Adds the first n bytes modulo 256. A table whose checksum byte is right comes to 0, because that
// byte is chosen to cancel the rest. n must not exceed the vector's size.
uint8_t Sum(const std::vector<uint8_t>& bytes, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = static_cast<uint8_t>(s + bytes[i]);
    return s;
}
// Reads a table in two steps, since its size is known only from its own header: the first 8 bytes
// give the 32-bit length at offset 4, and then the whole table is read. The RSDP has no length
// there, so it is read with Phys and a fixed size.
std::vector<uint8_t> Table(uint64_t address) {
    const uint32_t length = sim::GetU32(Phys(address, 8), 4);
    return Phys(address, length);
}

class FirmwareDevices : public ::testing::Test {
protected:
    // Tests here leave other profiles selected or change registers and variables, so each one
    // starts by selecting this board again.
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
};

TEST_F(FirmwareDevices, EveryTableAddsUpAndPointsWhereItShould) {
    // Runs the whole check on each profile, because the RSDP's place and the names in the DSDT
    // differ between boards. The trace adds the profile's name to a failure message.
    for (uint32_t b = 0; b < SimBoardCount(); ++b) {
        const sim::BoardProfile& profile = sim::BoardProfiles()[b];
        SCOPED_TRACE(profile.name);
        ASSERT_EQ(SimSelectBoard(profile.name), 0);
        const std::vector<uint8_t> rsdp = Phys(sim::kLegacyBiosBase + profile.rsdpOffset, 36);
        EXPECT_EQ(std::memcmp(rsdp.data(), "RSD PTR ", 8), 0);
        // The RSDP carries two checksums: one over the first 20 bytes, the part ACPI 1.0 defined,
        // and one over all 36. Both sums must be 0, so changing a byte among the first 20 means
        // putting both right.
        EXPECT_EQ(Sum(rsdp, 20), 0);
        EXPECT_EQ(Sum(rsdp, 36), 0);
        EXPECT_EQ(sim::GetU32(rsdp, 16), L::kRsdtAddress);

        const std::vector<uint8_t> rsdt = Table(L::kRsdtAddress);
        EXPECT_EQ(Sum(rsdt, rsdt.size()), 0);
        EXPECT_EQ(Sum(Table(L::kXsdtAddress), sim::GetU32(Table(L::kXsdtAddress), 4)), 0);
        // Entries follow the 36-byte header, 4 bytes each, so an RSDT of 44 bytes would hold (44 -
        // 36) / 4 = 2 of them. Following each pointer checks the address and the target's checksum
        // at once: a wrong address would hardly give a table that adds up.
        for (size_t i = 36; i < rsdt.size(); i += 4) {
            const std::vector<uint8_t> t = Table(sim::GetU32(rsdt, i));
            EXPECT_EQ(Sum(t, t.size()), 0) << std::string(t.begin(), t.begin() + 4);
        }
        const std::vector<uint8_t> fadt = Table(L::kFadtAddress);
        EXPECT_EQ(std::memcmp(fadt.data(), "FACP", 4), 0);
        // The FADT's fields are read at their fixed offsets: FACS at 36, DSDT at 40, the SMI
        // command port at 48 and the PM1a event block at 56. They must agree with the constants
        // the simulated devices use.
        EXPECT_EQ(sim::GetU32(fadt, 36), L::kFacsAddress);
        EXPECT_EQ(sim::GetU32(fadt, 40), L::kDsdtAddress);
        EXPECT_EQ(sim::GetU32(fadt, 48), sim::layout::kSmiCommandPort);
        EXPECT_EQ(sim::GetU32(fadt, 56), sim::chipset::kAcpiIoBase);

        // The FACS has no checksum, so a fixed 64 bytes are read and only its signature and lock
        // word are checked.
        const std::vector<uint8_t> facs = Phys(L::kFacsAddress, 64);
        EXPECT_EQ(std::memcmp(facs.data(), "FACS", 4), 0);
        EXPECT_EQ(sim::GetU32(facs, 16), 0u);  // the global lock is free

        const std::vector<uint8_t> dsdt = Table(L::kDsdtAddress);
        EXPECT_EQ(Sum(dsdt, dsdt.size()), 0);
        // Encodes the name and its value together and searches the DSDT for those bytes. A name
        // that is present with another value therefore counts as absent.
        auto named = [&](const char* name, uint64_t value) {
            const std::vector<uint8_t> aml = sim::AmlNameDword(name, static_cast<uint32_t>(value));
            return std::search(dsdt.begin(), dsdt.end(), aml.begin(), aml.end()) != dsdt.end();
        };
        EXPECT_TRUE(named("RAMB", sim::layout::kVariableBufferAddress));
        // Compared with the profile's flag instead of being expected true: a board whose flag is
        // false must not have the name at this address.
        EXPECT_EQ(named("KOPW", sim::layout::kKopwRecordAddress), profile.dsdtHasKopw);
        EXPECT_EQ(named("KOTR", sim::layout::kKotrRecordAddress), profile.dsdtHasKotr);
    }
}

TEST_F(FirmwareDevices, Pm1StatusBitsClearOnlyWhereOnesAreWritten) {
    sim::Pm1EventBlock& pm1 = sim::BoardPm1EventBlock();
    // Bits 15, 8, 5, 4 and 0 are raised. Writing 0x20 clears bit 5 alone, giving 0x8111, and
    // writing 0x00 clears nothing.
    pm1.RaiseStatus(0x8131);
    SetPortVal(sim::chipset::kAcpiIoBase, 0x20, 1);
    EXPECT_EQ(pm1.Status(), 0x8111);
    SetPortVal(sim::chipset::kAcpiIoBase, 0x00, 1);
    EXPECT_EQ(pm1.Status(), 0x8111);
    // A byte write one port up reaches the high half of the status word, so 0x80 there is bit 15:
    // 0x8111 becomes 0x0111 and the low byte is untouched.
    SetPortVal(sim::chipset::kAcpiIoBase + 1, 0x80, 1);
    EXPECT_EQ(pm1.Status(), 0x0111);
    uint32_t word = 0;
    // One 4-byte read spans both registers, with status in the low 16 bits and enable in the high
    // 16. Bit 5 of the enable word therefore shows up as 0x00200000.
    GetPortVal(sim::chipset::kAcpiIoBase, &word, 4);
    EXPECT_EQ(word, 0x0111u | uint32_t{pm1.Enable()} << 16);
    EXPECT_TRUE(word & 0x00200000);  // the OS enabled global lock events
    // The enable word is plain read-write; the doorbell bit reads back 0.
    SetPortVal(sim::chipset::kAcpiIoBase + 2, 0x0001, 2);
    EXPECT_EQ(pm1.Enable(), 0x0001);
    // 0xA3 is 0x23 with the doorbell bit 0x80 added. The other bits are kept, while the doorbell
    // is counted as a ring and not stored.
    SetPortVal(sim::chipset::kAcpiIoBase + 0x30, 0xA3, 1);
    GetPortVal(sim::chipset::kAcpiIoBase + 0x30, &word, 4);
    EXPECT_EQ(word, 0x23u);
    EXPECT_EQ(pm1.DoorbellRings(), 1u);
}

// Raises the field service's SMI on a request block written by hand.
uint32_t Request(const char* name, const char* guid, uint32_t offset, uint32_t size, uint32_t data,
                 uint32_t command) {
    // Block layout: four 32-bit words, the GUID at 16, and the name from 32 in two-byte
    // characters. Zeroing it first supplies each character's high byte and the name's terminator;
    // the 240 bytes left hold up to 119 characters and that terminator.
    uint8_t block[272] = {};
    const uint32_t words[4] = {offset, size, data, command};
    std::memcpy(block, words, sizeof words);
    const sim::EfiGuid g = sim::ParseGuid(guid);
    std::memcpy(block + 16, g.data(), 16);
    for (size_t i = 0; name[i]; ++i) block[32 + 2 * i] = static_cast<uint8_t>(name[i]);
    EXPECT_EQ(SimWritePhys(sim::layout::kVariableBufferAddress, block, sizeof block), 0);
    // The service has finished when this port write returns, so the reply can be read without
    // waiting. It comes back in the data word at offset 8, over the value that was sent.
    SetPortVal(sim::layout::kSmiCommandPort, 0x90, 1);
    uint32_t reply = 0;
    EXPECT_EQ(SimReadPhys(sim::layout::kVariableBufferAddress + 8, &reply, 4), 0);
    return reply;
}

TEST_F(FirmwareDevices, TheFieldServiceReadsAndWritesOneFieldOfAVariable) {
    constexpr uint32_t kRead = 0x80000006, kWrite = 0x80000007;
    EXPECT_EQ(Request("CpuTempMaxLimit", "4034591C-48EA-4CDC-864F-E7CB61CFD0F2", 0, 1, 0, kRead), 75u);
    EXPECT_EQ(Request("Setup", kSetupGuid, 83, 2, 0, kRead), 0x0101u);
    // A size of 1 stores only the low byte, 0x34, although the reply still shows the whole 0x1234.
    // Reading 4 bytes from 0xD38 then gives 00 34 00 00, which is 0x3400.
    EXPECT_EQ(Request("Setup", kSetupGuid, 0xD39, 1, 0x1234, kWrite), 0x1234u);
    EXPECT_EQ(Request("Setup", kSetupGuid, 0xD38, 4, 0, kRead), 0x3400u);  // one byte stored
    struct Case {
        const char* what;
        const char* name;
        const char* guid;
        uint32_t offset, size;
    };
    // Each row spoils one part of a good request. The third starts inside the 0x1000-byte variable
    // but ends at 0xFFF + 2 = 0x1001, one byte too far.
    const Case unknown[] = {
        {"unknown name", "Setup2", kSetupGuid, 0, 1},
        {"right name, other GUID", "Setup", "4570B7F1-ADE8-4943-8DC3-406472842384", 0, 1},
        {"past the end", "Setup", kSetupGuid, 0xFFF, 2},
        {"odd size", "Setup", kSetupGuid, 0, 3},
    };
    for (const Case& c : unknown) {
        // A refused read answers 0 in place of the 0x55 sent, and a refused write leaves the 0x55
        // as it was. The reply to a write thus looks the same whether or not it was stored.
        EXPECT_EQ(Request(c.name, c.guid, c.offset, c.size, 0x55, kRead), 0u) << c.what;
        EXPECT_EQ(Request(c.name, c.guid, c.offset, c.size, 0x55, kWrite), 0x55u) << c.what;
    }
    EXPECT_EQ(SimVariableSize("Setup2", kSetupGuid), -1);  // a write does not create variables
    // The start of Setup, where the odd-sized write was aimed, still reads as zeros.
    EXPECT_EQ(Request("Setup", kSetupGuid, 0, 4, 0, kRead), 0u);
}

TEST_F(FirmwareDevices, EveryVariableTheLibrariesUseExistsAndSurvivesAStateFile) {
    // minimumSize is a lower bound, so a variable may be larger. For Setup it is 0xD3A, just
    // enough for the one-byte field at 0xD39 used above.
    struct Case {
        const char* name;
        const char* guid;
        int minimumSize;
    };
    const Case variables[] = {
        {"Setup", kSetupGuid, 0xD3A},
        {"QuorKelvoSetupData", kSetupGuid, 168},
        {"QuorFanSetupFeatures", kSetupGuid, 6},
        {"QuorHwmDeviceStatus", kSetupGuid, 23},
        {"SetupLedData", kSetupGuid, 6},
        {"VARSTORE_OCMR_SETTINGS_NAME", "A3A3B874-7636-4182-BA1E-F52C584494E3", 0x567},
        {"VARSTORE_OCMR_SETTINGS_AP_DATA_NAME", "A3A3B874-7636-4182-BA1E-F52C584494E3", 21},
        {"CpuSetup", "B08F97FF-E6E8-4193-A997-5E9E9B0ADB32", 899},
        {"PchSetup", "4570B7F1-ADE8-4943-8DC3-406472842384", 1305},
        {"SaSetup", "72C5E28C-7783-43A1-8767-FAD73FCCAFA4", 892},
        {"CpuTempMaxLimit", "4034591C-48EA-4CDC-864F-E7CB61CFD0F2", 1},
        {"FTMActiveFlag", "4034591C-48EA-4CDC-864F-E7CB61CFD0F2", 1},
        {"OsIndications", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C", 8},
        {"AmiWrapperSetup", "C61C31A3-CB5D-46DD-9FE5-8A82BBC72483", 4},
    };
    for (const Case& v : variables) EXPECT_GE(SimVariableSize(v.name, v.guid), v.minimumSize) << v.name;

    // One file per process: test runs of other builds may share the temporary directory.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("fw_devices_state." + std::to_string(getpid()) + ".bin")).string();
    ASSERT_EQ(SimWriteVariableField("SetupLedData", kSetupGuid, 4, 1, 3), 0);
    ASSERT_EQ(SimSaveState(path.c_str()), 0);
    // The reset must drop the 3 written above, which the read of 0 confirms. Without that step the
    // 3 seen after loading could simply have survived in memory.
    SimResetBoard();
    uint32_t led = 0;
    ASSERT_EQ(SimReadVariableField("SetupLedData", kSetupGuid, 4, 1, &led), 0);
    EXPECT_EQ(led, 0u);
    ASSERT_EQ(SimLoadState(path.c_str()), 0);
    ASSERT_EQ(SimReadVariableField("SetupLedData", kSetupGuid, 4, 1, &led), 0);
    EXPECT_EQ(led, 3u);
    EXPECT_EQ(SimVariableSize("Setup", kSetupGuid), 0x1000);
    std::filesystem::remove(path);

    // Text that does not parse as a GUID is refused with -1, even with the name of a variable that
    // exists.
    EXPECT_EQ(SimReadVariableField("Setup", "not a guid", 0, 1, &led), -1);
}

}  // namespace
