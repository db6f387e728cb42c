// The group's chain on each board variant: every row's object in its slot,
// the offered rows registered in table order but for the items the variant's
// missing parts make internal, and the graphics flag as the group leaves it
// for the regulator settings group.
#include "cpu_fixture.h"

#include <algorithm>

#include "hw/igd.h"
#include "tests/support/board_variants.h"
#include "tests/support/chain_rows.h"

namespace cpu_test {
namespace {

using test_support::RegisteredIds;

// The group's items that the profile makes internal.
std::vector<ItemId> MadeInternal(const char* profile) {
    std::vector<ItemId> ids;
    for (ItemId id : test_support::ItemsMadeInternalOn(profile))
        if (test_support::GroupOf(id) == 0x03) ids.push_back(id);
    return ids;
}

TEST_F(CpuItems, CreatesEightyTwoObjectsInTheirSlotsAndOffersTheHeaderAndTheThirtyThreeNamedItems) {
    ASSERT_EQ(CpuTuningChain().size(), 82u);
    ASSERT_EQ(CpuTuningChain().size(), plugin::kCpuSlotCount);
    for (uint32_t n = 0; n < plugin::kCpuSlotCount; ++n) {
        // Rows name their slots in table order: row n fills slot n.
        EXPECT_EQ(CpuTuningChain()[n].slot, plugin::CpuItemSlot(static_cast<CpuSlot>(n)))
            << std::hex << CpuTuningChain()[n].descriptor.id;
        EXPECT_NE(*plugin::CpuItemSlot(static_cast<CpuSlot>(n)), nullptr) << n;
    }
    EXPECT_EQ(*plugin::CpuItemSlot(CpuSlot::Count), nullptr) << "no slot past the table";
    EXPECT_EQ(test_support::OfferedRowIds(CpuTuningChain()).size(), 34u);
    EXPECT_EQ(RegisteredIds(), test_support::OfferedRowIds(CpuTuningChain()));
}

TEST_F(CpuItems, BoardsWithoutAPartOfferFewerItemsButKeepEveryObject) {
    struct Case {
        const char* profile;
        uint8_t graphicsFlag;  // as the group leaves it
    };
    const Case cases[] = {
        {"k900b", 1},           {"k900b-no-igd", 0},      {"k900b-no-ring-oc", 1},      {"k900b-no-ecores", 1},
        {"k900b-locked", 1},    {"k900b-mailbox-busy", 1}, {"k900b-mailbox-rejects", 1}, {"k900b-igd-vga-off", 0},
        {"k900b-vr-fixed", 1},  {"k900b-no-vr", 1},       {"k900b-no-pmic", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        hw::IGD_OR_OGD = 0xAA;  // the constructor refreshes it
        Build(c.profile);
        const std::vector<ItemId> internal = MadeInternal(c.profile);
        EXPECT_EQ(RegisteredIds(), test_support::Without(test_support::OfferedRowIds(CpuTuningChain()), internal));
        EXPECT_EQ(RegisteredIds().size(), 34u - internal.size());
        for (const ItemEntry& row : CpuTuningChain()) {
            ASSERT_NE(*row.slot, nullptr) << "still created and kept in its slot: " << std::hex << row.descriptor.id;
            ItemDescriptor d{};
            (*row.slot)->GetInfo(&d);
            const bool madeInternal = std::find(internal.begin(), internal.end(), d.id) != internal.end();
            EXPECT_EQ((d.flags & ITEM_FLAG_INTERNAL) != 0, madeInternal) << std::hex << d.id;
        }
        EXPECT_EQ(hw::IGD_OR_OGD, c.graphicsFlag);
    }
}

}  // namespace
}  // namespace cpu_test
