// The module's exported objects, its caller-id rules and the image read-back.
#include <algorithm>
#include <cstring>

#include "module_fixture.h"

namespace {

using Exports = UpdateModule;

TEST_F(Exports, DataObjectsHoldTheirInitialValues) {
    const struct {
        const char* name;
        const char* text;
        // size is the whole array in bytes, so the padding is checked too: FLOQ_customer holds
        // QUOR in 8 bytes, and bytes 4 to 7 must be zero.
        size_t size;
    } texts[] = {
        {"FLOQ_mb", "VELDOR-K900-B-NET", 20},   {"FLOQ_customer", "QUOR", 8},
        {"FLOQ_major_version", "90", 4},        {"FLOQ_minor_version", "50", 4},
        {"FLOQ_date", "10/11/2024", 12},         {"FLOQ_Model_String", "VELDOR K900-B NET", 20},
        {"FLOQ_message", "", 142},
    };
    for (const auto& t : texts) {
        const char* p = &Data<char>(t.name);
        EXPECT_STREQ(p, t.text) << t.name;
        // The rest of the array is zero, so the terminator lies inside it.
        for (size_t i = std::strlen(t.text); i < t.size; ++i) EXPECT_EQ(p[i], 0) << t.name << "[" << i << "]";
    }
    const struct {
        const char* name;
        uint32_t value;
    } words[] = {
        {"FLOQ_hardware_compatible_version", 1}, {"FLOQ_flash_size", 0x02000000}, {"FLOQ_caller_id", 0xFFFFFFFF},
        {"FLOQ_systemflag", 6},   {"FLOQ_pmbase", 0x1800},   {"FLOQ_A_S5_Pkg", 7},
        {"FLOQ_logo", 1},         {"FLOQ_boot_block_version", 0}, {"FLOQ_block_count", 0},
    };
    for (const auto& w : words) EXPECT_EQ(Data<uint32_t>(w.name), w.value) << w.name;
    EXPECT_EQ(Data<uint8_t>("FLOQ_product"), 0);
    EXPECT_EQ(version_(), 4u);
}

TEST_F(Exports, LoadingRunsNoCode) {
    // SetUp has already loaded the module, so it goes out first and the counters are cleared just
    // before the load under test. A constructor that reached the simulated board would show in one
    // of them.
    Unload();
    SimResetCounters();
    Load();
    for (uint32_t c = 0; c < SimCounterCount(); ++c) EXPECT_EQ(SimCounterValue(c), 0u) << SimCounterName(c);
}

TEST_F(Exports, ImageCheckRefusesUnknownCallersWithoutTouchingAnything) {
    SetMessage("before");
    // A non-zero count is planted so that the zero below shows a refused call still clears it,
    // while the message keeps its old text.
    BlockCount() = 77;
    EXPECT_EQ(Check(), 0x80000022u) << "the initial caller id is refused";
    EXPECT_EQ(Message(), "before");
    EXPECT_EQ(BlockCount(), 0u);
    CallerId() = 0x0201;
    EXPECT_EQ(Check(), 0x80000022u);
    EXPECT_EQ(Counter(sim::Counter::Smi) + Counter(sim::Counter::Map), 0u);
}

TEST_F(Exports, AcceptedCallersGetAValidationRun) {
    for (uint32_t id : {0x0202u, 0x01ABu}) {
        SCOPED_TRACE(id);
        capsule_ = BoardCapsule();
        // Each id gets a new module and board, so the second run cannot pass on state left by the
        // first. Loading also resets FLOQ_caller_id, so the id is set afterwards.
        ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
        CallerId() = id;
        EXPECT_EQ(Check(), 0u) << Message();
        EXPECT_EQ(Message(), "Image validation sucessfully completed. ");
    }
}

TEST_F(Exports, CallerIdZeroIgnoresTheFlags) {
    const char other[] = "VELDOR-K900-B-NETX";
    // The text is that of FLOQ_mb plus an X, and sizeof includes the terminator: 19 bytes. It
    // stays in the flash for both calls below.
    PatchFlash(0x01FFF020 + 14, other, sizeof other);
    SetMessage("before");
    CallerId() = 0;
    EXPECT_EQ(Update(0x8), 0x80000002u) << "0x8 must not skip the board checks";
    EXPECT_EQ(Message(), "before");
    CallerId() = 0x0100;
    EXPECT_EQ(Check(0x8), 0u) << "with a caller id the flag skips them";
}

TEST_F(Exports, ImageReadFillsTheUpperHalfOnly) {
    std::vector<uint8_t> buffer(0x02000000, 0xA5);
    // One byte short of 32 MiB: refused before anything is mapped, with the caller's size left
    // alone.
    uint32_t size = 0x01FFFFFF;
    EXPECT_EQ(getImage_(buffer.data(), &size), 0x80000021u);
    EXPECT_EQ(size, 0x01FFFFFFu);
    EXPECT_EQ(Message(), "Incorrect bios size in DMI.");
    EXPECT_EQ(Counter(sim::Counter::Map), 0u);

    size = 0x02000000;
    ASSERT_EQ(getImage_(buffer.data(), &size), 0u);
    EXPECT_EQ(size, 0x02000000u);
    EXPECT_EQ(Message(), "Image read successfully completed.");
    // The 0xA5 fill tells untouched bytes from bytes read as zero.
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 0x01000000, [](uint8_t b) { return b == 0xA5; }));
    EXPECT_EQ(std::memcmp(buffer.data() + 0x01000000, BoardImage().data() + 0x01000000, 0x01000000), 0);
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(Exports, ImageReadChecksTheProjectCodeOnly) {
    std::vector<uint8_t> buffer(0x02000000);
    uint32_t size = 0x02000000;
    const char model[] = "SOMETHING-ELSE";
    PatchFlash(0x01FFF020 + 14, model, sizeof model);
    EXPECT_EQ(getImage_(buffer.data(), &size), 0u);

    PatchFlash(0x01FFF020 + 106, "Q7000", 5);
    EXPECT_EQ(getImage_(buffer.data(), &size), 0x80000001u);
    // The patches add up: the wrong project code is still there when the anchor is zeroed, so
    // getting 0x80000010 instead of 0x80000001 shows that the anchor is looked for first.
    const uint8_t noAnchor[16] = {};
    PatchFlash(0x01FFF000, noAnchor, 16);
    EXPECT_EQ(getImage_(buffer.data(), &size), 0x80000010u);
    ExpectOnlySecureFlashBuffersHeld();
}

}  // namespace
