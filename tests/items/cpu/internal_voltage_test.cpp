// The internal voltage items: the 88-byte block they return, the setting list
// they take, and what reaches the processor's voltage/frequency settings.
#include "cpu_fixture.h"

#include <algorithm>
#include <vector>

#include "items/cpu/internal_voltage_item.h"

namespace cpu_test {
namespace {

using plugin::VoltageSettingsBlock;
// Runs the voltage items against a simulated processor and checks the item's status and block, the
// packed settings word of a domain, and the mailbox and trace logs. GetBlock and SetList wrap a
// caller's buffer in an ItemStatus and call the guarded entry points, so the tests deal only in
// blocks and key/value lists. Indexes count millivolts from a range's minimum while the processor
// holds units of 1/1024 V, so expected values are converted and rounded. A set does the FIVR read
// and write first, then the settings read and write, and the fault tests count on that order.
constexpr uint32_t kEnd = 0xFFFFFFFF;

// Ratio takes bits 0-7, target bits 8-19, mode bit 20 and offset bits 21-31 as 11-bit two's
// complement. Nothing is masked, so an argument too wide for its field would spill into the next
// one, and a negative offset must be passed as 2048 minus its size.
constexpr uint32_t Packed(uint32_t ratio, uint32_t target, uint32_t mode, uint32_t offsetField) {
    return ratio | target << 8 | mode << 20 | offsetField << 21;
}

class InternalVoltage : public CpuItems {
protected:
    // The claimed size is separate from the block, so a test can understate it or pair a large
    // size with a null pointer.
    ItemStatus GetBlock(CpuSlot slot, VoltageSettingsBlock* block, uint32_t size = sizeof(VoltageSettingsBlock)) {
        ItemStatus s{};
        s.data = block;
        s.dataSize = size;
        plugin::GuardedGetItem(&Item(slot), &s);
        return s;
    }
    // A size of ~0u means the list's real length in bytes, four per element; another value makes
    // the item see less than is in memory. The list is taken by value and stays alive for the
    // whole call.
    ItemStatus SetList(CpuSlot slot, std::vector<uint32_t> pairs, uint32_t size = ~0u) {
        ItemStatus s{};
        s.data = pairs.data();
        s.dataSize = size == ~0u ? static_cast<uint32_t>(pairs.size() * 4) : size;
        plugin::GuardedSetItem(&Item(slot), &s);
        return s;
    }
};

TEST_F(InternalVoltage, GetItemFillsTheBlockFromTheProcessor) {
    // 1000 mV target (1024 units), mode 1, offset -50 mV (field 2048 - 51).
    ASSERT_EQ(SimCpuSetVfSettings(0, Packed(58, 1024, 1, 2048 - 51)), 0);
    VoltageSettingsBlock block{};
    const ItemStatus s = GetBlock(CpuSlot::CoreVoltage, &block);
    EXPECT_EQ(s.status, STATUS_OK);
    EXPECT_EQ(s.dataSize, 88u);
    EXPECT_EQ(block.offset.key, 0u);
    // The index counts from the minimum of -999 mV, so -50 mV reads as 949.
    EXPECT_EQ(block.offset.value, -50 + 999);
    // This is -999 in 24-bit two's complement: 0x1000000 - 999 = 0xFFFC19. The top byte stays
    // zero, so a plain 32-bit -999 would not match.
    EXPECT_EQ(block.offset.minimum, 0x00FFFC19u);
    EXPECT_EQ(block.offset.count, 1999);
    EXPECT_EQ(block.target.key, 1u);
    EXPECT_EQ(block.target.value, 1000 - 250);
    EXPECT_EQ(block.target.defaultValue, 750);
    EXPECT_EQ(block.mode.value, 1);
    EXPECT_EQ(block.mode.count, 2);
    EXPECT_EQ(block.terminator, kEnd);
    EXPECT_EQ(Trace().back(), "C_GROUP3_CPU_INTERNAL_VOLTAGE::GetItem case 0x030D0012\r\n");

    // The system agent: its own ranges, the offset index in millivolts; a target at or below
    // the base reads as index 0.
    ASSERT_EQ(SimCpuSetVfSettings(4, Packed(0, 700, 0, 51)), 0);  // 683 mV, +50 mV
    EXPECT_EQ(GetBlock(CpuSlot::SystemAgentVoltage, &block).status, STATUS_OK);
    // This range starts at 0 mV, so no 999 is added: 51 units / 1.024 = 49.8, which rounds to 50.
    EXPECT_EQ(block.offset.value, 50);
    EXPECT_EQ(block.offset.count, 1000);
    EXPECT_EQ(block.target.value, 0);
    EXPECT_EQ(block.target.minimum, 700u);
    EXPECT_EQ(block.target.count, 901);
}

TEST_F(InternalVoltage, ABlockThatDoesNotFitIsNotCopied) {
    VoltageSettingsBlock block{};
    // The terminator is given a marker value, so a copy that reached it despite the refusal would
    // show.
    block.terminator = 0x5A5A5A5A;
    // One byte short of the 88 needed. The refusal leaves dataSize as the caller gave it instead
    // of reporting the required size.
    ItemStatus s = GetBlock(CpuSlot::CacheVoltage, &block, 87);
    EXPECT_EQ(s.status, STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(s.dataSize, 87u);
    EXPECT_EQ(block.terminator, 0x5A5A5A5Au);
    s = GetBlock(CpuSlot::CacheVoltage, nullptr, 4096);
    EXPECT_EQ(s.status, STATUS_BUFFER_TOO_SMALL);

    // The buffer is large enough here, so the failure comes from the first mailbox command being
    // rejected.
    SimArmFault(FaultKind("mailbox_reject"), 0, 1);
    EXPECT_EQ(GetBlock(CpuSlot::CacheVoltage, &block).status, STATUS_FAILED);
}

TEST_F(InternalVoltage, SettingListsReachTheDomainAsMillivolts) {
    struct Case {
        CpuSlot slot;
        uint32_t domain;
        std::vector<uint32_t> list;
        uint32_t expected;  // packed settings afterwards (ratio kept as read)
    };
    // Keys 0, 1 and 2 are offset, target and mode. An index becomes millivolts and then rounded
    // units: offset index 1998 is 1998 - 999 = 999 mV, or 1023 units (0x3FF), and target index
    // 1670 is 1670 + 250 = 1920 mV, or 1966 units.
    const Case cases[] = {
        {CpuSlot::CoreVoltage, 0, {0, 0, kEnd, 0}, Packed(58, 0, 0, 0x401)},       // -999 mV
        {CpuSlot::CoreVoltage, 0, {0, 1998, kEnd, 0}, Packed(58, 0, 0, 0x3FF)},    // +999 mV
        {CpuSlot::CoreVoltage, 0, {0, 999, 1, 750, 2, 1, kEnd, 0}, Packed(58, 1024, 1, 0)},  // 1000 mV
        {CpuSlot::CacheVoltage, 2, {1, 0, 2, 1, kEnd, 0}, Packed(50, 0, 1, 0)},    // index 0: target 0 mV
        {CpuSlot::L2Voltage, 5, {9, 77, 1, 1670, 2, 1, kEnd, 0}, Packed(0, 1966, 1, 0)},  // unknown key skipped
        {CpuSlot::SystemAgentVoltage, 4, {0, 40, kEnd, 0}, Packed(0, 0, 0, 41)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain);
        Build("k900b");
        EXPECT_EQ(SetList(c.slot, c.list).status, STATUS_OK);
        EXPECT_EQ(Vf(c.domain), c.expected);
        // The simulator remembers the largest target it was ever given, so this also catches a
        // brief higher voltage that a later write would hide.
        EXPECT_EQ(SimCpuLargestVoltageTarget(), (c.expected >> 8) & 0xFFF) << "nothing larger on the way";
    }
}

TEST_F(InternalVoltage, AnEmptyListStillRunsTheFivrStepAndRewritesTheSettings) {
    // 1229 units is about 1200 mV, and 1200 * 1.024 rounds back to 1229, so the word can survive a
    // trip through millivolts unchanged.
    ASSERT_EQ(SimCpuSetVfSettings(0, Packed(58, 1229, 1, 0x7FF)), 0);
    EXPECT_EQ(SimCpuFivrWord(), 0x0Cu);
    EXPECT_EQ(SetList(CpuSlot::CoreVoltage, {kEnd, 0}).status, STATUS_OK);
    EXPECT_EQ(SimCpuFivrWord(), 0x04u) << "flag 3 cleared, flag 2 kept";
    EXPECT_EQ(Vf(0), Packed(58, 1229, 1, 0x7FF));
    std::vector<uint8_t> commands;
    for (const auto& c : Commands()) commands.push_back(c.command);
    // FIVR read, FIVR write, settings read, settings write: a list with no pairs skips none of
    // them.
    EXPECT_EQ(commands, (std::vector<uint8_t>{0x14, 0x15, 0x10, 0x11}));
}

TEST_F(InternalVoltage, ANotFullyUnlockedProcessorTakesAFixedTargetOnlyInOverrideMode) {
    // The register is zeroed in the callback because the items take the unlock state from it as
    // they are built.
    Build("k900b", [] { SimWriteMsr(0x194, 0); });
    EXPECT_EQ(SetList(CpuSlot::CoreVoltage, {1, 750, 2, 0, kEnd, 0}).status, STATUS_OK);
    // The set still succeeds; the target is dropped to 0 without an error because mode is 0.
    EXPECT_EQ((Vf(0) >> 8) & 0xFFF, 0u);
    EXPECT_EQ(SetList(CpuSlot::CoreVoltage, {1, 750, 2, 1, kEnd, 0}).status, STATUS_OK);
    EXPECT_EQ((Vf(0) >> 8) & 0xFFF, 1024u);
}

TEST_F(InternalVoltage, ARefusedListChangesNothing) {
    const uint32_t before = Vf(4);
    struct Case {
        CpuSlot slot;
        std::vector<uint32_t> list;
        uint32_t size;
    };
    // The highest valid core indexes are 1670 for target and 1998 for offset, and 999 for the
    // system agent's offset. The last list opens with a valid mode pair, so the whole list has to
    // be checked before any of it is applied.
    const Case cases[] = {
        {CpuSlot::CoreVoltage, {1, 1671, kEnd, 0}, ~0u},  // target beyond the range
        {CpuSlot::CoreVoltage, {0, 1999, kEnd, 0}, ~0u},  // offset beyond +999 mV
        {CpuSlot::CoreVoltage, {0, static_cast<uint32_t>(-1), kEnd, 0}, ~0u},
        {CpuSlot::CoreVoltage, {2, 2, kEnd, 0}, ~0u},     // mode is a bit
        {CpuSlot::SystemAgentVoltage, {0, 1000, kEnd, 0}, ~0u},
        {CpuSlot::SystemAgentVoltage, {0, static_cast<uint32_t>(-40), kEnd, 0}, ~0u},  // below its 0 mV minimum
        {CpuSlot::SystemAgentVoltage, {2, 0, 0, static_cast<uint32_t>(-1000), kEnd, 0}, ~0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetList(c.slot, c.list, c.size).status, STATUS_FAILED);
    }
    ItemStatus s{};
    plugin::GuardedSetItem(&Item(CpuSlot::CoreVoltage), &s);  // no list at all
    EXPECT_EQ(s.status, STATUS_FAILED);
    EXPECT_TRUE(Commands().empty()) << "refused before any mailbox command";
    EXPECT_EQ(SimCpuFivrWord(), 0x0Cu);
    EXPECT_EQ(Vf(4), before);
}

TEST_F(InternalVoltage, OnlyWholePairsInsideTheBlockAreWalked) {
    // Three pairs in memory, no terminator, but the block size covers one and a half.
    EXPECT_EQ(SetList(CpuSlot::CoreVoltage, {2, 1, 1, 750, 0, 0}, 12).status, STATUS_OK);
    // Only the mode pair counts. Key 1 lies inside the 12 bytes but its value does not, so the
    // target stays 0, and the offset pair that would have given 0x401 is never reached.
    EXPECT_EQ(Vf(0), Packed(58, 0, 1, 0));
}

TEST_F(InternalVoltage, AFailedFivrReadLeavesTheFivrWordAlone) {
    SimArmFault(FaultKind("mailbox_reject"), 0, 1);
    // A failed FIVR read does not fail the item: the FIVR write is skipped and the voltage
    // settings still go out. Index 1000 is +1 mV, which rounds to 1 unit.
    EXPECT_EQ(SetList(CpuSlot::CoreVoltage, {0, 1000, kEnd, 0}).status, STATUS_OK);
    EXPECT_FALSE(Ran(0x15));
    EXPECT_EQ(SimCpuFivrWord(), 0x0Cu);
    EXPECT_EQ(Vf(0) >> 21, 1u);
    EXPECT_EQ(Trace().front(), "C_GROUP3_CPU_INTERNAL_VOLTAGE::SetInternalVoltage\r\n");
    EXPECT_EQ(Trace()[1], "GetFivrConfig error!!! error code:0x7 \r\n");
}

TEST_F(InternalVoltage, AVoltageWriteTheMailboxDidNotCompleteFailsTheItem) {
    // Commands 0x14, 0x15, 0x10, then the write 0x11. A command gives each mailbox fault four
    // chances (its first poll, the second poll's pass that finds it run, two read-backs) and the
    // rejection one: the write's are 12 to 15, its rejection the fourth.
    struct Case {
        const char* fault;
        uint32_t skip, count;
        const char* what;
    };
    const Case cases[] = {
        {"mailbox_reject", 3, 1, "the write is rejected"},
        {"mailbox_busy", 13, kForever, "the poll after the write never sees the command end"},
        {"mailbox_unstable", 14, 1, "the write's read-backs disagree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build("k900b");
        // Armed after Build, so the skip counts start at the list's own first command.
        SimArmFault(FaultKind(c.fault), c.skip, c.count);
        EXPECT_EQ(SetList(CpuSlot::CoreVoltage, {0, 1000, kEnd, 0}).status, STATUS_FAILED);
        EXPECT_GE(SimFaultsInjected(FaultKind(c.fault)), 1u);
        SimClearFaults();
        std::vector<uint8_t> commands;
        for (const auto& command : Commands()) commands.push_back(command.command);
        EXPECT_EQ(commands, (std::vector<uint8_t>{0x14, 0x15, 0x10, 0x11})) << "the fault met the write";
        EXPECT_EQ(SimCpuFivrWord(), 0x04u) << "the FIVR change stays";
        // Only a rejection carries the mailbox's own code, 6; the busy and unstable cases log 0.
        const std::string error = "C_GROUP3_CPU_INTERNAL_VOLTAGE::SetInternalVoltage error!!! error code:0x" +
                                  std::string(std::strcmp(c.fault, "mailbox_reject") == 0 ? "6" : "0") + " \r\n";
        const auto lines = Trace();
        EXPECT_NE(std::find(lines.begin(), lines.end(), error), lines.end()) << error;
    }
}

}  // namespace
}  // namespace cpu_test
