#include "firmware/bios_variables.h"

#include <cstring>
#include <vector>

#include "firmware/bios_variable_names.h"
#include "firmware_fixture.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/firmware/firmware_layout.h"
#include "sim/firmware/uefi_variables.h"

using namespace firmware;

namespace {

namespace L = sim::acpi_layout;
constexpr const char* kSetupGuidText = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9";
constexpr uint32_t kForever = 0xFFFFFFFF;
constexpr uint64_t kBuffer = sim::layout::kVariableBufferAddress;

std::vector<uint8_t> Bytes(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
const std::vector<uint8_t> kFiller = {0x10, 0x05, 0x5C, 0x5F, 0x53, 0x42, 0x5F};  // Scope(\_SB_) {}

using BiosVariables = FirmwareTest;

// The search looks for the four letters, skips one byte and reads the next four as a little-endian
// number: 78 56 34 12 gives 0x12345678. All four must lie inside the table, and a value of 0
// counts as no buffer.
TEST_F(BiosVariables, TheBufferAddressIsTheConstantOfTheFirstRambName) {
    struct Case {
        const char* what;
        std::vector<uint8_t> aml;
        uint32_t expected;
    };
    const std::vector<uint8_t> ramb = {0x08, 'R', 'A', 'M', 'B', 0x0C, 0x78, 0x56, 0x34, 0x12};
    const Case cases[] = {
        {"name object with a dword constant", Bytes({kFiller, ramb}), 0x12345678},
        {"the prefix byte is not examined", Bytes({{0x08, 'R', 'A', 'M', 'B', 0x0A, 0x78, 0x56, 0x34, 0x12}}), 0x12345678},
        {"the first of two wins", Bytes({ramb, sim::AmlNameDword("RAMB", 0x7B010000)}), 0x12345678},
        {"the value ends exactly at the table's end", Bytes({kFiller, ramb}), 0x12345678},
        {"the value would run past the table's end", Bytes({kFiller, {0x08, 'R', 'A', 'M', 'B', 0x0C, 0x78, 0x56, 0x34}}),
         kNoVariableBuffer},
        {"the name at the very end", Bytes({kFiller, {'R', 'A', 'M', 'B'}}), kNoVariableBuffer},
        {"a value of 0", Bytes({kFiller, sim::AmlNameDword("RAMB", 0)}), kNoVariableBuffer},
        {"no such name", Bytes({kFiller, sim::AmlNameDword("RAMC", 0x12345678)}), kNoVariableBuffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the address found in an earlier case would be returned and the new DSDT
        // never read.
        ForgetVariableBuffer();
        sim::BoardAcpiTables().PlaceTable(L::kDsdtAddress, sim::DsdtWithBody(c.aml));
        EXPECT_EQ(FindVariableBuffer(), c.expected);
    }
}

// No ForgetVariableBuffer between the steps, on purpose. The first miss must not be remembered, so
// the standard DSDT is found on the next call; after that hit, a DSDT without the name changes
// nothing and costs no mapping.
TEST_F(BiosVariables, AFoundBufferIsKeptAndAMissingOneIsLookedForAgain) {
    sim::BoardAcpiTables().PlaceTable(L::kDsdtAddress, sim::DsdtWithBody(kFiller));
    EXPECT_EQ(FindVariableBuffer(), kNoVariableBuffer);
    sim::BoardAcpiTables().PlaceTable(L::kDsdtAddress, sim::StandardDsdt(true, true));
    EXPECT_EQ(FindVariableBuffer(), kBuffer);
    SimResetCounters();
    sim::BoardAcpiTables().PlaceTable(L::kDsdtAddress, sim::DsdtWithBody(kFiller));
    EXPECT_EQ(FindVariableBuffer(), kBuffer);
    EXPECT_EQ(SimCounter("map"), 0u);
}

// The physical addresses of the mappings the board refused since its log was last emptied.
std::vector<uint64_t> RefusedMappings() {
    std::vector<uint64_t> refused;
    for (uint32_t i = 0; i < SimReceivedCount(); ++i) {
        SimReceivedRecord r{};
        EXPECT_EQ(SimReceivedAt(i, &r), 0);
        if (r.kind == SIM_RECEIVED_MAP_REFUSED) refused.push_back(r.value);
    }
    return refused;
}

TEST_F(BiosVariables, BrokenFirmwareTablesGiveNoBuffer) {
    struct Case {
        const char* what;
        uint32_t dsdtAddress;
        uint64_t failingAddress;
        std::vector<uint64_t> refused;  // the mappings the board refuses on the way
    };
    const Case cases[] = {
        {"a DSDT address of 0 is not looked at", 0, 0, {}},
        {"a DSDT address nothing decodes", 0x12340000, 0, {0x12340000}},
        {"the FADT cannot be mapped", static_cast<uint32_t>(L::kDsdtAddress), L::kFadtAddress + 100, {L::kFadtAddress}},
        {"the DSDT cannot be mapped whole", static_cast<uint32_t>(L::kDsdtAddress), L::kDsdtAddress + 60,
         {L::kDsdtAddress}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select("k900b");
        sim::BoardAcpiTables().PlaceTable(L::kFadtAddress,
                                          sim::StandardFadt(static_cast<uint32_t>(L::kFacsAddress), c.dsdtAddress));
        if (c.failingAddress != 0) SimInjectMapFailure(c.failingAddress, 1);
        SimResetCounters();
        SimReceivedClear();
        EXPECT_EQ(FindVariableBuffer(), kNoVariableBuffer);
        EXPECT_EQ(RefusedMappings(), c.refused);
        EXPECT_EQ(GetBiosVariable(kSetupVariableName, &kSetupVariableGuid, 2, 1), 0u);
        EXPECT_EQ(SimCounter("smi"), 0u);
    }
    Select("k900b");
    sim::BoardAcpiTables().SetRsdtEntries({static_cast<uint32_t>(L::kApicAddress)});
    EXPECT_EQ(FindVariableBuffer(), kNoVariableBuffer);  // no FADT at all
}

TEST_F(BiosVariables, AReadRequestRewritesTheWholeBlockAfterTheCommand) {
    // Leave the previous request's long name and junk in the shared buffer.
    const std::vector<uint8_t> junk(272, 0xCC);
    ASSERT_EQ(SimWritePhys(kBuffer, junk.data(), 272), 0);
    // Only the traces of this request matter, so its result is ignored. Its longer name must not
    // show through behind the shorter "Setup" sent next.
    GetBiosVariable(kOcmrApVariableName, &kOcmrVariableGuid, 0, 1);
    const uint32_t fastBoot = 0xA5;
    ASSERT_EQ(SimWriteVariableField("Setup", kSetupGuidText, 2, 1, fastBoot), 0);

    EXPECT_EQ(GetBiosVariable(kSetupVariableName, &kSetupVariableGuid, 2, 1), fastBoot);
    uint8_t block[272];
    ASSERT_EQ(SimReadPhys(kBuffer, block, sizeof block), 0);
    // The block starts with four words: offset, size, data and command. The GUID follows at byte
    // 16 and the UTF-16 name at byte 32.
    uint32_t words[4];
    std::memcpy(words, block, sizeof words);
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[2], fastBoot);  // the reply
    EXPECT_EQ(words[3], kBiosVariableReadField);
    const sim::EfiGuid guid = sim::ParseGuid(kSetupGuidText);
    EXPECT_EQ(std::memcmp(block + 16, guid.data(), 16), 0);
    const uint8_t name[] = {'S', 0, 'e', 0, 't', 0, 'u', 0, 'p', 0};
    EXPECT_EQ(std::memcmp(block + 32, name, sizeof name), 0);
    // The five letters take 10 bytes, so bytes 42 to 271 must all be zero, with nothing left from
    // the junk or the earlier name.
    for (size_t i = 32 + sizeof name; i < sizeof block; ++i) ASSERT_EQ(block[i], 0) << i;
    // The block kept by the library is the reply.
    EXPECT_EQ(std::memcmp(&LastBiosVariableRequest(), block, sizeof block), 0);
}

TEST_F(BiosVariables, ReadsAndWritesReachTheFieldThroughOneSmiEach) {
    ASSERT_EQ(SimWriteVariableField("CpuSetup", "B08F97FF-E6E8-4193-A997-5E9E9B0ADB32", 0x100, 4, 0x89ABCDEF), 0);
    SimResetCounters();
    SimClearPortLog();
    // The first request pays for discovery, six mappings, and for the buffer, two more. Later
    // reads map only the buffer, twice, and a write maps it once.
    EXPECT_EQ(GetBiosVariable(kCpuSetupVariableName, &kCpuSetupVariableGuid, 0x100, 4), 0x89ABCDEFu);
    EXPECT_EQ(SimCounter("smi"), 1u);
    EXPECT_EQ(SimCounter("map"), 8u);  // discovery: window, root, FADT entry, FADT, DSDT header, DSDT; buffer twice
    // The SMI is the last port access of a read: a write of the service's number to port 0xB2.
    SimPortAccess smi{};
    ASSERT_EQ(SimPortLogEntry(SimPortLogCount() - 1, &smi), 0);
    EXPECT_TRUE(smi.write);
    EXPECT_EQ(smi.port, 0xB2);
    EXPECT_EQ(smi.value, kBiosVariableServiceSmi);

    SimResetCounters();
    // The field is stored little-endian as EF CD AB 89 from 0x100, so two bytes from 0x101 are CD
    // AB, which read as 0xABCD.
    EXPECT_EQ(GetBiosVariable(kCpuSetupVariableName, &kCpuSetupVariableGuid, 0x101, 2), 0xABCDu);
    EXPECT_EQ(SimCounter("map"), 2u);
    SimResetCounters();
    // The size is 1, so of 0x11223344 only the low byte 0x44 reaches the field, while the request
    // block still carries the whole value.
    SetBiosVariable(kCpuSetupVariableName, &kCpuSetupVariableGuid, 0x100, 1, 0x11223344);
    EXPECT_EQ(SimCounter("smi"), 1u);
    EXPECT_EQ(SimCounter("map"), 1u);
    uint32_t field = 0;
    ASSERT_EQ(SimReadVariableField("CpuSetup", "B08F97FF-E6E8-4193-A997-5E9E9B0ADB32", 0x100, 4, &field), 0);
    EXPECT_EQ(field, 0x89ABCD44u);  // the BIOS stores only the field's byte
    EXPECT_EQ(LastBiosVariableRequest().command, kBiosVariableWriteField);
    EXPECT_EQ(LastBiosVariableRequest().data, 0x11223344u);

    // Unknown variables and fields past a variable's end read as 0.
    EXPECT_EQ(GetBiosVariable(u"NoSuchVariable", &kSetupVariableGuid, 0, 4), 0u);
    // The name exists, but under another GUID: both must match.
    EXPECT_EQ(GetBiosVariable(kSetupVariableName, &kCpuSetupVariableGuid, 2, 1), 0u);
    EXPECT_EQ(GetBiosVariable(kCpuSetupVariableName, &kCpuSetupVariableGuid, 0x5FF, 2), 0u);
}

TEST_F(BiosVariables, WhenTheBufferCannotBeReachedNoSmiIsRaised) {
    struct Case {
        const char* what;
        uint64_t failing;
        uint64_t getSmis, setSmis;
    };
    // The field holds 0: the read is asked twice; the write of 1 is read back once.
    for (const Case c : {Case{"buffer unmappable", kBuffer + 0x8000, 0, 0}, Case{"buffer reachable", 0, 2, 2}}) {
        SCOPED_TRACE(c.what);
        ForgetVariableBuffer();
        ASSERT_NE(FindVariableBuffer(), kNoVariableBuffer);
        if (c.failing) SimInjectMapFailure(c.failing, 1);
        SimResetCounters();
        uint32_t value = 0xEEEEEEEE;
        EXPECT_EQ(TryGetBiosVariable(kSetupVariableName, &kSetupVariableGuid, 0xD39, 1, &value), c.failing == 0);
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(SimCounter("smi"), c.getSmis);
        EXPECT_EQ(TrySetBiosVariable(kSetupVariableName, &kSetupVariableGuid, 0xD39, 1, 1), c.failing == 0);
        EXPECT_EQ(SimCounter("smi"), c.getSmis + c.setSmis);
        SimClearMapFailures();
    }
}

TEST_F(BiosVariables, AnUnansweredRequestIsToldFromAnAnswer) {
    // The field at offset 2 of "Setup"; the BIOS leaves the requests chosen unanswered.
    struct Case {
        const char* what;
        uint32_t holds;
        bool write;
        uint32_t value;       // written
        uint32_t skip, count; // requests answered before the unanswered ones
        bool answered;
        uint32_t got;         // read (or held afterwards, for a write)
        uint64_t smis;
    };
    const Case cases[] = {
        {"a read of 5", 5, false, 0, 0, 0, true, 5, 1},
        {"a read of 5, unanswered once", 5, false, 0, 0, 1, true, 5, 2},
        {"a read of 5, never answered", 5, false, 0, 0, kForever, false, 0, 2},
        {"a read of 0", 0, false, 0, 0, 0, true, 0, 2},
        {"a read of 0, the second ask unanswered", 0, false, 0, 1, 1, false, 0, 2},
        {"a write of 7", 5, true, 7, 0, 0, true, 7, 2},
        {"a write of 7, unanswered", 5, true, 7, 0, 1, false, 5, 2},
        {"a write of 7, its read-back unanswered once", 5, true, 7, 1, 1, true, 7, 3},
        {"a write of 7, its read-back never answered", 5, true, 7, 1, kForever, false, 7, 3},
        {"a write of 0", 5, true, 0, 0, 0, true, 0, 3},
        {"a write of 0 over 0, unanswered: the field holds it", 0, true, 0, 0, 1, true, 0, 3},
        {"a write of 0x107 to a byte: its low byte is stored", 5, true, 0x107, 0, 0, true, 7, 2},
    };
    uint32_t absent = 0;
    while (absent < SimFaultKindCount() && std::strcmp(SimFaultName(absent), "variable_service_absent") != 0) ++absent;
    ASSERT_LT(absent, SimFaultKindCount());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SimWriteVariableField("Setup", kSetupGuidText, 2, 1, c.holds), 0);
        SimResetCounters();
        if (c.count != 0) SimArmFault(absent, c.skip, c.count);
        uint32_t value = 0xEEEEEEEE;
        const bool answered = c.write ? TrySetBiosVariable(kSetupVariableName, &kSetupVariableGuid, 2, 1, c.value)
                                      : TryGetBiosVariable(kSetupVariableName, &kSetupVariableGuid, 2, 1, &value);
        SimClearFaults();
        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(SimCounter("smi"), c.smis);
        uint32_t held = 0;
        ASSERT_EQ(SimReadVariableField("Setup", kSetupGuidText, 2, 1, &held), 0);
        EXPECT_EQ(c.write ? held : value, c.got);
        if (!c.write) {
            EXPECT_EQ(held, c.holds);
        }
    }
}

// From byte 32 to byte 272 there is room for 120 UTF-16 units, fewer than the 150 given. The unit
// at kBiosVariableMaxNameLength must stay 0, so the name is terminated even when cut.
TEST_F(BiosVariables, ANameLongerThanTheBlockHoldsIsCutToFit) {
    std::u16string name(150, u'N');
    GetBiosVariable(name.c_str(), &kSetupVariableGuid, 0, 1);
    const BiosVariableRequest& r = LastBiosVariableRequest();
    EXPECT_EQ(r.name[kBiosVariableMaxNameLength - 1], u'N');
    EXPECT_EQ(r.name[kBiosVariableMaxNameLength], 0);
}

}  // namespace
