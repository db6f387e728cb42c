// The lighting switches and "GLIM WDL" on the bytes of "SetupLedData".
#include "boot_fixture.h"
#include "sim/core/board.h"
#include "sim/firmware/global_lock_firmware.h"

namespace boot_test {
namespace {

constexpr uint32_t kWdlByte = 3, kS0Byte = 4, kS5Byte = 5;
constexpr uint32_t kForever = sim::GlobalLockFirmware::kForever;

TEST_F(BootItems, LightingItemsAnswerTheBytesReadAtLoad) {
    struct Case {
        const char* profile;
        int32_t wdl;
        int32_t s0, s5;  // -1: no state (STATUS_FAILED, value untouched)
    };
    const Case cases[] = {
        {"k900b", 1, 1, 1},               // codes 0 and 0
        {"k900b-led-wdl-off", 0, 1, 0},   // codes 2 and 3
        {"k900b-led-off", 1, 0, 0},       // codes 1 and 1
        {"k900b-led-unset", 0xFF, -1, -1},
        {"k900b-led-crossed", 1, 0, 1},     // codes 3 and 2
        {"k900b-led-wdl-off-on", 0, 1, 0},  // codes 0 and 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Build(c.profile);
        // Changed behind the items' backs: they answer what they read at load.
        for (uint32_t byte : {kWdlByte, kS0Byte, kS5Byte})
            ASSERT_EQ(SimWriteVariableField("SetupLedData", kSetupGuid, byte, 1, 1), 0);
        const ItemStatus wdl = Get(kGlimWdl);
        EXPECT_EQ(wdl.status, STATUS_OK);
        EXPECT_EQ(wdl.value, c.wdl);
        for (auto [id, expected] : {std::pair{kS0Switch, c.s0}, std::pair{kS5Switch, c.s5}}) {
            const ItemStatus s = Get(id);
            EXPECT_EQ(s.status, expected < 0 ? STATUS_FAILED : STATUS_OK) << std::hex << id;
            EXPECT_EQ(s.value, expected < 0 ? test_support::kUntouchedValue : expected) << std::hex << id;
        }
        EXPECT_EQ(Counter("smi"), 0u);
    }
}

// The stored code after one SetItem on a freshly loaded board (no GetItem
// before it: the companion half comes from the code read at load).
TEST_F(BootItems, ASwitchStoresTheCodeOfItsNewStateBesideItsCompanion) {
    struct Case {
        const char* profile;
        ItemId id;
        int32_t value;
        uint32_t code;  // stored afterwards
        int32_t reads;  // GetItem afterwards
    };
    const Case cases[] = {
        // GLIM WDL 0: both switches write.
        {"k900b-led-wdl-off", kS0Switch, 0, 1, 0},  // code 2 (on, companion off) -> off/off
        {"k900b-led-wdl-off", kS0Switch, 1, 2, 1},
        {"k900b-led-wdl-off", kS5Switch, 1, 0, 1},  // code 3 (off, companion on) -> on/on
        {"k900b-led-wdl-off", kS5Switch, 0, 3, 0},
        {"k900b-led-wdl-off", kS5Switch, 0x101, 0, 1},  // the low byte counts
        {"k900b-led-wdl-off", kS0Switch, 2, 3, 0},      // neither 0 nor 1: the last code
        // GLIM WDL 1 freezes only the S0 switch.
        {"k900b", kS5Switch, 0, 3, 0},      // code 0 (on, companion on) -> off/on
        {"k900b-led-off", kS5Switch, 1, 2, 1},  // code 1 (off, companion off) -> on/off
        // An unset byte has no companion: 0.
        {"k900b-led-unset", kS0Switch, 1, 2, 1},
        {"k900b-led-unset", kS5Switch, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile << " " << std::hex << c.id << " <- " << c.value);
        Build(c.profile);
        const uint32_t byte = c.id == kS0Switch ? kS0Byte : kS5Byte;
        const uint32_t other = c.id == kS0Switch ? kS5Byte : kS0Byte;
        const uint32_t otherBefore = LedByte(other);
        EXPECT_EQ(Set(c.id, c.value, 0).status, STATUS_OK) << "the operation word is not looked at";
        EXPECT_EQ(LedByte(byte), c.code);
        EXPECT_EQ(LedByte(other), otherBefore);
        // The write and its read-back; a code of 0 read back is asked twice, as a 0 may be no answer.
        const uint64_t smis = c.code == 0 ? 3u : 2u;
        EXPECT_EQ(Counter("smi"), smis);
        EXPECT_EQ(SimGlobalLockWord(), 0u) << "released";
        const ItemStatus s = Get(c.id);
        EXPECT_EQ(s.status, STATUS_OK);
        EXPECT_EQ(s.value, c.reads);
        EXPECT_EQ(Counter("smi"), smis) << "answered from the code it wrote";
    }
}

TEST_F(BootItems, AGetItemAndASetItemAgreeOnTheCompanion) {
    Build("k900b-led-wdl-off");  // S0 holds code 2: on, companion off
    EXPECT_EQ(Get(kS0Switch).value, 1);
    EXPECT_EQ(Set(kS0Switch, 0).status, STATUS_OK);
    EXPECT_EQ(LedByte(kS0Byte), 1u);
    EXPECT_EQ(Set(kS0Switch, 1).status, STATUS_OK);
    EXPECT_EQ(LedByte(kS0Byte), 2u) << "the companion stays off through both changes";
}

TEST_F(BootItems, GlimWdlOnFreezesTheS0SwitchAndCannotBeSet) {
    Build("k900b");  // GLIM WDL 1
    for (int32_t value : {0, 1, 2}) {
        EXPECT_EQ(Set(kS0Switch, value).status, STATUS_OK);
        EXPECT_EQ(Set(kGlimWdl, value == 1 ? 0 : 1).status, STATUS_OK);
    }
    EXPECT_EQ(Counter("smi"), 0u);
    EXPECT_EQ(Counter("sleep"), 0u);
    EXPECT_EQ(SimPortLogCount(), 0u) << "not even the global lock was asked for";
    EXPECT_EQ(LedByte(kS0Byte), 0u);
    EXPECT_EQ(LedByte(kWdlByte), 1u);
    EXPECT_EQ(Get(kS0Switch).value, 1);
    EXPECT_EQ(Get(kGlimWdl).value, 1);
    // GLIM WDL 0 (read at load) leaves it free.
    Build("k900b-led-wdl-off");
    EXPECT_EQ(Set(kS0Switch, 0).status, STATUS_OK);
    EXPECT_EQ(LedByte(kS0Byte), 1u);
}

TEST_F(BootItems, ASwitchWritesWhileHoldingTheGlobalLock) {
    uint32_t wordDuringWrite = 0xDEAD;
    // A variable service that only notes the lock word it finds, and answers nothing: the write's
    // read-back then cannot confirm it.
    sim::Board::Instance().Smi().Register(0x90, [&](uint8_t, const KesmoRegisterImage&) {
        wordDuringWrite = SimGlobalLockWord();
    });
    EXPECT_EQ(Set(kS5Switch, 0).status, STATUS_FAILED);
    EXPECT_EQ(wordDuringWrite, 2u) << "owned by the plug-in";
    EXPECT_EQ(SimGlobalLockWord(), 0u);
}

TEST_F(BootItems, ASwitchThatCannotTakeTheLockGivesNoAnswerAndWritesNothing) {
    ASSERT_TRUE(sim::BoardGlobalLockFirmware().HoldLock(kForever));
    const ItemStatus s = Set(kS5Switch, 0);
    EXPECT_EQ(s.status, STATUS_NO_ANSWER);
    EXPECT_EQ(Trace(), std::vector<std::string>{"item 13060044 SetItem function return invalid status\r\n"});
    EXPECT_EQ(Counter("sleep"), 3000u) << "3000 attempts 1 ms apart";
    EXPECT_EQ(Counter("smi"), 0u);
    EXPECT_EQ(LedByte(kS5Byte), 0u);
    EXPECT_TRUE(sim::BoardGlobalLockFirmware().Owns()) << "the firmware's lock is not released for it";
    EXPECT_EQ(Get(kS5Switch).value, 1) << "the switch still knows the stored state";
}

TEST_F(BootItems, ASwitchWriteThatNeverReachesTheBiosFailsAndKeepsTheState) {
    HideVariableBuffer();
    EXPECT_EQ(Set(kS5Switch, 0).status, STATUS_FAILED);
    EXPECT_EQ(SimGlobalLockWord(), 0u) << "released on the way out";
    EXPECT_EQ(LedByte(kS5Byte), 0u);
    EXPECT_EQ(Get(kS5Switch).value, 1);
}

// A board whose variable service cannot be found at load: the items have
// nothing to answer until it can be.
TEST_F(BootItems, LightingItemsReadAgainOnlyWhileTheBiosHasNotAnswered) {
    Build("k900b", [] { HideVariableBuffer(); });
    for (ItemId id : {kGlimWdl, kS0Switch, kS5Switch}) EXPECT_EQ(Get(id).status, STATUS_FAILED) << std::hex << id;
    RestoreVariableBuffer();
    SimResetCounters();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Get(kGlimWdl).value, 1);
        EXPECT_EQ(Get(kS0Switch).value, 1);
        EXPECT_EQ(Get(kS5Switch).value, 1);
    }
    // Each byte read once, when the BIOS could be reached; the two switch codes hold 0 and are asked
    // twice, as a 0 back may be no answer.
    EXPECT_EQ(Counter("smi"), 5u);
}

}  // namespace
}  // namespace boot_test
