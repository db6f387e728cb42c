// The whole group on each board variant: 82 objects in their slots, the
// named items offered in table order, and the graphics flag as the group
// leaves it for the regulator settings group.
#include "cpu_fixture.h"

#include <algorithm>

#include "hw/igd.h"

namespace cpu_test {
namespace {

constexpr ItemId kGraphicsRatio = 0x03010060, kGraphicsVoltage = 0x03020061, kCacheRatio = 0x030600FD,
                 kL2Voltage = 0x030D0026;

std::vector<ItemId> RegisteredIds() {
    std::vector<ItemId> ids;
    NemloEntry entry;
    // The host's list has no count here: the walk ends at the first index that NemloEntryAt
    // refuses. The ids come from the items' own descriptors, in the order of registration.
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        ItemDescriptor d{};
        entry.info(&d);
        ids.push_back(d.id);
    }
    return ids;
}

// The rows the chain offers (all but the hidden settings rows), in table order.
std::vector<ItemId> OfferedRows() {
    std::vector<ItemId> ids;
    // Taken from the table and not from the host, so comparing the two lists checks both which
    // items were registered and their order.
    for (const ItemEntry& row : CpuTuningChain())
        if (row.offer == plugin::Offer::Offered) ids.push_back(row.descriptor.id);
    return ids;
}

using TuningChain = CpuItems;

TEST_F(TuningChain, CreatesEightyTwoObjectsAndOffersTheHeaderAndTheThirtyThreeNamedItems) {
    ASSERT_EQ(CpuTuningChain().size(), 82u);
    uint32_t created = 0;
    // A row's slot is null if its object was not created, and hidden rows must have one too.
    for (const ItemEntry& row : CpuTuningChain()) created += *row.slot != nullptr ? 1 : 0;
    EXPECT_EQ(created, 82u);
    EXPECT_EQ(OfferedRows().size(), 34u);
    EXPECT_EQ(RegisteredIds(), OfferedRows());
    EXPECT_EQ(CpuTuningChain()[62].descriptor.id, 0x03020027u) << "row 63";
    EXPECT_EQ(CpuTuningChain()[70].descriptor.id, kGraphicsVoltage) << "row 71";
    EXPECT_EQ(CpuTuningChain()[81].descriptor.id, 0x030E001Au) << "row 82";
}

TEST_F(TuningChain, BoardsWithoutAPartOfferFewerItemsButKeepEveryObject) {
    struct Case {
        const char* profile;
        std::vector<ItemId> internal;
        uint8_t graphicsFlag;
    };
    // A missing part takes its own items off the list. The graphics flag is separate: with
    // k900b-igd-vga-off it is 0 although both graphics items are still offered.
    const Case cases[] = {
        {"k900b", {}, 1},
        {"k900b-no-igd", {kGraphicsRatio, kGraphicsVoltage}, 0},
        {"k900b-no-ring-oc", {kCacheRatio}, 1},
        {"k900b-no-ecores", {kL2Voltage}, 1},
        {"k900b-igd-vga-off", {}, 0},
        {"k900b-vr-fixed", {}, 1},
        {"k900b-no-vr", {}, 1},
        {"k900b-no-pmic", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // The flag outlives a build, so it is set to a value that no case expects; otherwise the
        // result of the previous profile could pass for this one.
        hw::IGD_OR_OGD = 0xAA;
        Build(c.profile);
        std::vector<ItemId> expected;
        // Leaving ids out of the table's list keeps its order, which the comparison below also
        // checks. Without graphics 34 - 2 = 32 items remain.
        for (ItemId id : OfferedRows())
            if (std::find(c.internal.begin(), c.internal.end(), id) == c.internal.end()) expected.push_back(id);
        EXPECT_EQ(RegisteredIds(), expected);
        EXPECT_EQ(RegisteredIds().size(), 34u - c.internal.size());
        // Items that are not offered still exist, marked as internal, so code that reaches them
        // through their slots finds an object.
        for (const ItemEntry& row : CpuTuningChain()) {
            ASSERT_NE(*row.slot, nullptr) << std::hex << row.descriptor.id;
            ItemDescriptor d{};
            (*row.slot)->GetInfo(&d);
            const bool internal = std::find(c.internal.begin(), c.internal.end(), d.id) != c.internal.end();
            EXPECT_EQ((d.flags & ITEM_FLAG_INTERNAL) != 0, internal) << std::hex << d.id;
        }
        EXPECT_EQ(hw::IGD_OR_OGD, c.graphicsFlag) << "as the group leaves it";
    }
}

}  // namespace
}  // namespace cpu_test
