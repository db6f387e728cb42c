// The group's chain on each board variant: what is created, what is offered.
#include "cpu_fixture.h"

#include "hw/igd.h"

namespace cpu_test {
namespace {

// Ids on the default board, in registration order. The tests compare whole vectors, so a row that
// moves fails just as a lost one does.
constexpr ItemId kOffered[] = {0x030600A0, 0x03010011, 0x03010060, 0x030600F0, 0x030600F5,
                               0x030600F9, 0x03060013, 0x03060015, 0x030600FD, 0x03060F0A,
                               0x030D0012, 0x030D0022, 0x030D0026, 0x030D0028, 0x03020027, 0x0302001B,
                               0x03020034, 0x03020035, 0x03020036, 0x03020037, 0x03020038, 0x03020039,
                               0x03020061, 0x030E0010, 0x030E0014, 0x030E0016, 0x030E0017, 0x030E0018,
                               0x030E0020, 0x030E0021, 0x030E0023, 0x030E0025, 0x030E0019, 0x030E001A};

std::vector<ItemId> Registered() {
    std::vector<ItemId> ids;
    NemloEntry entry;
    // The walk ends at the first index the registry refuses. Each id comes from the entry's own
    // info call and not from the chain table, so it shows what a host would be told.
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        ItemDescriptor d{};
        entry.info(&d);
        ids.push_back(d.id);
    }
    return ids;
}

TEST_F(CpuItems, EveryRowIsCreatedAndTheNamedOnesAreOfferedInTableOrder) {
    for (uint32_t s = 0; s < plugin::kCpuSlotCount; ++s)
        EXPECT_NE(*plugin::CpuItemSlot(static_cast<CpuSlot>(s)), nullptr) << s;
    // Rows name their slots in table order: row n fills slot n.
    ASSERT_EQ(CpuTuningChain().size(), plugin::kCpuSlotCount);
    // The size assertion before this loop keeps the index inside the chain.
    for (uint32_t n = 0; n < plugin::kCpuSlotCount; ++n)
        EXPECT_EQ(CpuTuningChain()[n].slot, plugin::CpuItemSlot(static_cast<CpuSlot>(n))) << std::hex
                                                                                        << CpuTuningChain()[n].descriptor.id;
    EXPECT_EQ(Registered(), std::vector<ItemId>(std::begin(kOffered), std::end(kOffered)));
    // The slot lookup must still return a pointer that can be dereferenced for Count; only what it
    // points to is null.
    EXPECT_EQ(*plugin::CpuItemSlot(CpuSlot::Count), nullptr) << "no slot past the table";
}

TEST_F(CpuItems, ItemsTurnThemselvesInternalWhereTheMachineLacksTheirHardware) {
    struct Case {
        const char* profile;
        ItemId missing;  // 0: none
        CpuSlot slot;
        ItemId alsoMissing = 0;  // a second item the same lack takes away
    };
    // Without integrated graphics two ids go, the ratio and 0x03020061, leaving 32 of the 34. Each
    // other profile takes away one.
    const Case cases[] = {
        {"k900b-no-igd", 0x03010060, CpuSlot::GraphicsRatio, 0x03020061},
        {"k900b-no-ring-oc", 0x030600FD, CpuSlot::CacheRatio},
        {"k900b-no-ecores", 0x030D0026, CpuSlot::L2Voltage},
        {"k900b-locked", 0x030600FD, CpuSlot::CacheRatio},
        {"k900b-mailbox-busy", 0x030600FD, CpuSlot::CacheRatio},
        {"k900b-mailbox-rejects", 0x030600FD, CpuSlot::CacheRatio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Build(c.profile);
        std::vector<ItemId> expected;
        for (ItemId id : kOffered)
            if (id != c.missing && id != c.alsoMissing) expected.push_back(id);
        // Comparing the full list also proves that no unrelated item vanished and that the rest
        // kept their order.
        EXPECT_EQ(Registered(), expected);
        EXPECT_NE(*plugin::CpuItemSlot(c.slot), nullptr) << "still created and kept in its slot";
        EXPECT_TRUE(Info(c.slot).flags & ITEM_FLAG_INTERNAL);
    }
}

TEST_F(CpuItems, TheGraphicsConstructorRefreshesTheIntegratedGraphicsFlag) {
    // Flag and offer are separate expectations: with VGA off the flag is 0, yet the graphics ratio
    // is still offered.
    struct Case {
        const char* profile;
        uint8_t flag;
        bool offered;
    };
    for (const Case c : {Case{"k900b", 1, true}, Case{"k900b-igd-vga-off", 0, true}, Case{"k900b-no-igd", 0, false}}) {
        // 0xAA is neither expected value, so a match proves that Build wrote the flag and that
        // nothing was left over from the previous case.
        hw::IGD_OR_OGD = 0xAA;
        Build(c.profile);
        EXPECT_EQ(hw::IGD_OR_OGD, c.flag) << c.profile;
        EXPECT_EQ((Info(CpuSlot::GraphicsRatio).flags & ITEM_FLAG_INTERNAL) == 0, c.offered) << c.profile;
    }
}

}  // namespace
}  // namespace cpu_test
