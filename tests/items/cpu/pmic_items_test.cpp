// The DRAM PMIC items against the simulated memory-module PMICs: which PMIC
// a read and a write reach, the fields they change, the presence block.
#include "cpu_fixture.h"

namespace cpu_test {
namespace {

// Drives the DRAM PMIC items by index on simulated boards and checks both the raw register bytes
// and the voltage, frequency or current the simulated PMIC derives from them. PMICs sit at 0x48 to
// 0x4B, and each access first probes which are present. The selection held by PmicSelect is shared
// by the other items: 0 to 3 names one PMIC and 0xFF, the starting state, means all. Writes read a
// register, replace one field and write it back, so tests preset neighbouring bits to see them
// kept. This helper fails the test if the PMIC or output does not exist.
int32_t Pmic(uint8_t address, uint32_t output) {
    int32_t v = -1;
    EXPECT_EQ(SimPmicValue(address, output, &v), 0);
    return v;
}

using PmicItems = CpuItems;

// The highest value is minimum + step * (count - 1): the DRAM voltages end at 800 + 5 * 127 = 1435
// mV, the frequencies at 1500 kHz and the current at 125 * 63 = 7875 mA.
TEST_F(PmicItems, ConstructorsGiveTheRangesInMillivoltsKilohertzAndMilliamperes) {
    struct Case {
        CpuSlot slot;
        uint32_t minimum;
        int32_t step, count;
    };
    for (const Case c : {Case{CpuSlot::SpdHubVldo, 1700, 100, 4}, Case{CpuSlot::SpdHubVddio, 900, 100, 4},
                         Case{CpuSlot::DramVdd, 800, 5, 128}, Case{CpuSlot::DramVddq, 800, 5, 128},
                         Case{CpuSlot::DramVpp, 1500, 5, 128}, Case{CpuSlot::DramVddFrequency, 750, 250, 4},
                         Case{CpuSlot::DramVddqFrequency, 750, 250, 4}, Case{CpuSlot::DramVppFrequency, 750, 250, 4},
                         Case{CpuSlot::DramCurrentCapability, 125, 125, 63}}) {
        const ItemDescriptor d = Info(c.slot);
        EXPECT_EQ(d.minimum, c.minimum) << std::hex << d.id;
        EXPECT_EQ(d.step, c.step) << std::hex << d.id;
        EXPECT_EQ(d.count, c.count) << std::hex << d.id;
    }
}

TEST_F(PmicItems, TheBiosRangeByteWidensTheDramVoltageSteps) {
    for (uint32_t range : {0u, 1u, 2u, 3u}) {
        // The range byte has to be in the BIOS settings before the items are built, since their
        // descriptors are derived from it then.
        Build("k900b", [range] { SimWriteVariableField(kOcmr, kOcmrGuid, 0x1B1, 1, range); });
        // Only the value 2 doubles the step; 3 behaves like 0 and 1. The VPP step does not follow
        // the byte at all.
        const int32_t step = range == 2 ? 10 : 5;
        EXPECT_EQ(Info(CpuSlot::DramVdd).step, step) << range;
        EXPECT_EQ(Info(CpuSlot::DramVddq).step, step) << range;
        EXPECT_EQ(Info(CpuSlot::DramVpp).step, 5) << range;
    }
}

TEST_F(PmicItems, WithAllSelectedAReadUsesTheFirstPresentPmicAndAWriteChangesEach) {
    Build("k900b-pmic-49-4b");
    // The index sits in bits 1-7, so 0x51 is 40 << 1 | 1. The second PMIC holds index 24, which
    // makes it clear which of the two the read came from.
    Poke(0x49, 0x25, 0x51);  // VDDQ index 40, bit 0 set
    Poke(0x4B, 0x25, 0x30);
    EXPECT_EQ(Get(CpuSlot::DramVddq).value, 40);
    EXPECT_EQ(Set(CpuSlot::DramVddq, 20, 0).status, STATUS_OK);
    // Index 20 gives 0x28, merged with each PMIC's own bit 0: 0x29 here and 0x28 on the other. One
    // byte computed once and sent to both would fail one of these checks.
    EXPECT_EQ(Reg(0x49, 0x25), 0x29u) << "bit 0 kept";
    EXPECT_EQ(Reg(0x4B, 0x25), 0x28u);
    EXPECT_EQ(Pmic(0x49, SIM_PMIC_VDDQ_MV), 900);
    EXPECT_EQ(Pmic(0x4B, SIM_PMIC_VDDQ_MV), 900);
    int32_t v = 0;
    EXPECT_EQ(SimPmicValue(0x48, SIM_PMIC_VDDQ_MV, &v), -1) << "slot 0 holds no module";
    // An output number past the last one is refused as well, even on a PMIC that is present.
    EXPECT_EQ(SimPmicValue(0x49, SIM_PMIC_CURRENT_CAPABILITY2_MA + 1, &v), -1);
}

TEST_F(PmicItems, WithoutPmicsNothingIsReadPastThemAndNothingIsWritten) {
    Build("k900b-no-pmic");
    EXPECT_EQ(Get(CpuSlot::DramVdd).status, STATUS_FAILED);
    EXPECT_EQ(Transactions(), 4u) << "the four presence probes, no read at 0x4C";
    // With the counter back at zero, the next count shows that the write probes all four addresses
    // again instead of relying on the earlier result.
    SimResetCounters();
    EXPECT_EQ(Set(CpuSlot::DramVdd, 40, 0).status, STATUS_FAILED);
    EXPECT_EQ(Transactions(), 4u);
}

TEST_F(PmicItems, FieldsAreChangedInPlace) {
    struct Case {
        CpuSlot slot;
        uint8_t reg;
        uint8_t before;
        int32_t index;
        uint8_t after;
        uint32_t output;
        int32_t outputValue;
    };
    // Two registers are shared by two items each. In 0x2B, VLDO is bits 6-7 and VDDIO bits 1-2; in
    // 0x2A, the VDDQ frequency is bits 4-5 and the VPP frequency bits 0-1. Setting the VDDQ
    // frequency to index 3 turns 0x11 into 0x31, leaving the low field at 1.
    for (const Case c : {Case{CpuSlot::DramVdd, 0x21, 0x79, 40, 0x51, SIM_PMIC_VDD_MV, 1000},
                         Case{CpuSlot::DramVpp, 0x27, 0x00, 127, 0xFE, SIM_PMIC_VPP_MV, 2135},
                         Case{CpuSlot::SpdHubVldo, 0x2B, 0x42, 3, 0xC2, SIM_PMIC_LDO_1V8_MV, 2000},
                         Case{CpuSlot::SpdHubVddio, 0x2B, 0xC3, 0, 0xC1, SIM_PMIC_LDO_1V0_MV, 900},
                         Case{CpuSlot::DramVddFrequency, 0x29, 0xCF, 2, 0xEF, SIM_PMIC_VDD_FREQUENCY_KHZ, 1250},
                         Case{CpuSlot::DramVddqFrequency, 0x2A, 0x11, 3, 0x31, SIM_PMIC_VDDQ_FREQUENCY_KHZ, 1500},
                         Case{CpuSlot::DramVppFrequency, 0x2A, 0x11, 0, 0x10, SIM_PMIC_VPP_FREQUENCY_KHZ, 750}}) {
        SCOPED_TRACE(std::to_string(c.index) + " in " + std::to_string(c.reg));
        for (uint8_t pmic : {0x48, 0x49}) Poke(pmic, c.reg, c.before);
        // Other tests pass operation 0 and still see the register change, so the store and apply
        // flags do not decide whether a write happens.
        EXPECT_EQ(Set(c.slot, c.index, OP_STORE | OP_APPLY).status, STATUS_OK);
        for (uint8_t pmic : {0x48, 0x49}) {
            EXPECT_EQ(Reg(pmic, c.reg), c.after);
            EXPECT_EQ(Pmic(pmic, c.output), c.outputValue);
        }
        EXPECT_EQ(Get(c.slot).value, c.index);
    }
}

TEST_F(PmicItems, CurrentCapabilityHoldsIndexPlusOneInThreeRegisters) {
    for (uint8_t reg : {0x1C, 0x1E, 0x1F}) Poke(0x48, reg, 0x03);
    EXPECT_EQ(Set(CpuSlot::DramCurrentCapability, 0, 0).status, STATUS_OK);
    // The field is bits 2-7 and holds index + 1, so index 0 gives 1 << 2, with the two low bits
    // kept: 0x07.
    for (uint8_t reg : {0x1C, 0x1E, 0x1F}) EXPECT_EQ(Reg(0x48, reg), 0x07u) << int(reg);
    EXPECT_EQ(Pmic(0x48, SIM_PMIC_CURRENT_CAPABILITY2_MA), 125);
    EXPECT_EQ(Get(CpuSlot::DramCurrentCapability).value, 0);
    EXPECT_EQ(Set(CpuSlot::DramCurrentCapability, 62, 0).status, STATUS_OK);
    EXPECT_EQ(Reg(0x49, 0x1F), 0xFCu);
    EXPECT_EQ(Get(CpuSlot::DramCurrentCapability).value, 62);
    // Only the first register is changed, while the other two still hold 63, so the read takes its
    // value from 0x1C. A field of 0 would be index -1 and is reported as 0.
    Poke(0x48, 0x1C, 0x03);  // a field of 0
    EXPECT_EQ(Get(CpuSlot::DramCurrentCapability).value, 0);
    // Index 63 would need a field of 64, which does not fit in six bits.
    EXPECT_EQ(Set(CpuSlot::DramCurrentCapability, 63, 0).status, STATUS_FAILED);
}

TEST_F(PmicItems, TheSelectionNarrowsEveryItemToOnePmic) {
    EXPECT_EQ(Set(CpuSlot::PmicSelect, 1, 0).status, STATUS_OK);
    EXPECT_EQ(Get(CpuSlot::PmicSelect).value, 1);
    // 0x20 is index 16, while the PMIC at 0x48 still holds 0x78, index 60, so the next read shows
    // which one answered.
    Poke(0x49, 0x21, 0x20);
    EXPECT_EQ(Get(CpuSlot::DramVdd).value, 16);
    EXPECT_EQ(Set(CpuSlot::DramVdd, 60, 0).status, STATUS_OK);
    EXPECT_EQ(Reg(0x49, 0x21), 0x78u);
    EXPECT_EQ(Reg(0x48, 0x21), 0x78u) << "power-on value, untouched";
    // Index 60 encodes to the power-on byte 0x78, so a stray write to 0x48 would not have shown
    // above. Index 10 encodes to 0x14 and would.
    EXPECT_EQ(Set(CpuSlot::DramVdd, 10, 0).status, STATUS_OK);
    EXPECT_EQ(Reg(0x48, 0x21), 0x78u);
    // PMIC 2 is not fitted on this board: its writes fail and nothing else changes.
    EXPECT_EQ(Set(CpuSlot::PmicSelect, 2, 0).status, STATUS_OK);
    EXPECT_EQ(Set(CpuSlot::DramVdd, 40, 0).status, STATUS_FAILED);
    EXPECT_EQ(Reg(0x48, 0x21), 0x78u);
    EXPECT_EQ(Reg(0x49, 0x21), 0x14u);
    // 0x1FF has 0xFF as its low byte, so a check made after narrowing to a byte would take it for
    // the all selection.
    for (int32_t bad : {4, 0x80, 0xFE, 0x1FF}) {
        EXPECT_EQ(Set(CpuSlot::PmicSelect, bad, 0).status, STATUS_FAILED) << bad;
        EXPECT_EQ(Get(CpuSlot::PmicSelect).value, 2);
    }
    EXPECT_EQ(Set(CpuSlot::PmicSelect, 0xFF, 0).status, STATUS_OK);
    EXPECT_EQ(Set(CpuSlot::DramVdd, 40, 0).status, STATUS_OK);
    EXPECT_EQ(Reg(0x48, 0x21), 0x50u);
    EXPECT_EQ(Reg(0x49, 0x21), 0x50u);
}

TEST_F(PmicItems, PresenceFillsExactlyFourBytesOfTheCallersBlock) {
    Build("k900b-pmic-49-4b");
    uint8_t block[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ItemStatus s{};
    s.data = block;
    s.dataSize = 6;
    plugin::GuardedGetItem(&Item(CpuSlot::PmicPresence), &s);
    EXPECT_EQ(s.status, STATUS_OK);
    EXPECT_EQ(s.dataSize, 4u);
    EXPECT_EQ(s.value, 0xFF);
    // One byte per slot from 0x48 upwards, 1 where a PMIC answered. The last two bytes keep their
    // marker although the caller offered six.
    EXPECT_EQ(std::vector<uint8_t>(block, block + 6), (std::vector<uint8_t>{0, 1, 0, 1, 0xEE, 0xEE}));

    for (uint32_t size : {0u, 3u}) {
        uint8_t small[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        ItemStatus t{};
        t.data = small;
        t.dataSize = size;
        plugin::GuardedGetItem(&Item(CpuSlot::PmicPresence), &t);
        EXPECT_EQ(t.status, STATUS_BUFFER_TOO_SMALL) << size;
        EXPECT_EQ(small[0], 0xEE);
    }
    ItemStatus none{};
    none.dataSize = 4;
    plugin::GuardedGetItem(&Item(CpuSlot::PmicPresence), &none);
    EXPECT_EQ(none.status, STATUS_BUFFER_TOO_SMALL);
}

TEST_F(PmicItems, OutOfRangeIndexesAreRefusedBeforeAnyAccess) {
    struct Case {
        CpuSlot slot;
        int32_t index;
    };
    for (const Case c : {Case{CpuSlot::DramVdd, 128}, Case{CpuSlot::DramVdd, -1}, Case{CpuSlot::SpdHubVldo, 4},
                         Case{CpuSlot::DramVppFrequency, 4}, Case{CpuSlot::DramCurrentCapability, 63}}) {
        SimResetCounters();
        EXPECT_EQ(Set(c.slot, c.index, 0).status, STATUS_FAILED) << c.index;
        // Not even the presence probes run: the index is checked before the bus is touched.
        EXPECT_EQ(Transactions(), 0u);
    }
}

TEST_F(PmicItems, AReadThatFailsAnswersNoValue) {
    // PMIC 0 answers its presence probe, then not its register read.
    for (const char* fault : {"smbus_nack", "smbus_read_nack", "smbus_bus_error", "smbus_no_completion"}) {
        SCOPED_TRACE(fault);
        // Skipping one chance lets the presence probe through and puts the fault on the register
        // read that follows.
        SimArmFault(FaultKind(fault), 1, 1);
        const ItemStatus s = Get(CpuSlot::DramVdd);
        EXPECT_EQ(SimFaultsInjected(FaultKind(fault)), 1u);
        SimClearFaults();
        // The second PMIC is present and working, but the read does not fall back to it.
        EXPECT_EQ(s.status, STATUS_FAILED);
        EXPECT_EQ(s.value, test_support::kUntouchedValue);
    }
    EXPECT_EQ(Get(CpuSlot::DramVdd).status, STATUS_OK);
}

TEST_F(PmicItems, AReadThatFailsWritesNothingBack) {
    SimArmFault(FaultKind("smbus_read_nack"), 1, 1);  // PMIC 0 answers its presence probe, then not its register read
    EXPECT_EQ(Set(CpuSlot::DramVdd, 40, 0).status, STATUS_FAILED);
    // Without the old byte there is nothing to merge the field into, so the register keeps its
    // power-on value.
    EXPECT_EQ(Reg(0x48, 0x21), 0x78u);
}

}  // namespace
}  // namespace cpu_test
