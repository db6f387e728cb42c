// The three chains: what the registry is offered, in order, with every word
// of each descriptor, and the trace of each creation step.
#include <cstdio>

#include "boot_fixture.h"

namespace boot_test {
namespace {

// The expected descriptor of one item. A null name or an empty label list means that the
// descriptor must carry a null pointer there.
struct Row {
    ItemId id;
    const char* name;
    uint32_t flags;
    int32_t defaultValue, step, count;
    std::vector<std::string> labels;
};
// The order matters: the boot chain, then the watchdog, then lighting, as Build runs them. The two
// hidden rows without a name are headers. Only the rows with labels have an option list; the
// others with a count of 2 offer plain numbers.
const Row kOffered[] = {
    {0x100600A0, nullptr, ITEM_FLAG_HIDDEN, 0, 0, 0, {}},
    {kEnterSetup, "Enter Bios Setting", 0, 0, 1, 2, {}},
    {kFastBoot, "Fast Boot", 0, 0, 0, 2, {"Disabled", "Auto"}},
    {kBootModeAfterG3, "Boot mode afer G3", 0, 0, 0, 2, {"Normal Boot", "Fast Boot"}},
    {0x110600A0, nullptr, ITEM_FLAG_HIDDEN, 0, 0, 0, {}},
    {kWatchdog, "Watch Dog Timer", ITEM_FLAG_BIT27, 0, 0, 0, {}},
    {kGlimWdl, "GLIM WDL", 0, 1, 1, 2, {}},
    {kS0Switch, "RGB LED S0 Switch", 0, 1, 1, 2, {}},
    {kS5Switch, "RGB LED S5 Switch", 0, 1, 1, 2, {}},
};

std::vector<ItemDescriptor> Registered() {
    std::vector<ItemDescriptor> out;
    NemloEntry entry;
    // Walks the host's registry until it reports no entry at that index. Each descriptor starts
    // zeroed and is then filled in by the entry's own info function.
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        ItemDescriptor d{};
        entry.info(&d);
        out.push_back(d);
    }
    return out;
}

TEST_F(BootItems, EveryRowIsOfferedInTableOrderWithItsWords) {
    // Builds a second time after SetUp. The registry is emptied in between, so each row must still
    // appear once.
    Build("k900b");
    const std::vector<ItemDescriptor> got = Registered();
    // Stops the test on a wrong size, since the loop indexes both lists together.
    ASSERT_EQ(got.size(), std::size(kOffered));
    for (size_t i = 0; i < got.size(); ++i) {
        const Row& r = kOffered[i];
        const ItemDescriptor& d = got[i];
        SCOPED_TRACE(testing::Message() << std::hex << r.id);
        EXPECT_EQ(d.id, r.id);
        if (r.name == nullptr) {
            EXPECT_EQ(d.name, nullptr);
        } else {
            ASSERT_NE(d.name, nullptr);
            EXPECT_STREQ(d.name, r.name);
        }
        EXPECT_EQ(d.flags, r.flags);
        EXPECT_EQ(d.defaultValue, r.defaultValue);
        EXPECT_EQ(d.step, r.step);
        EXPECT_EQ(d.count, r.count);
        EXPECT_EQ(d.minimum, 0u);
        EXPECT_EQ(d.lowerLimit, 0);
        EXPECT_EQ(d.upperLimit, 0);
        if (r.labels.empty()) {
            EXPECT_EQ(d.options, nullptr);
        } else {
            ASSERT_NE(d.options, nullptr);
            for (size_t k = 0; k < r.labels.size(); ++k) EXPECT_STREQ(d.options[k], r.labels[k].c_str());
        }
    }
}

TEST_F(BootItems, EachCreationStepIsTracedAndTheHeaderAnswersItsDefault) {
    std::vector<std::string> expected;
    for (const Row& r : kOffered) {
        char line[64];
        std::snprintf(line, sizeof line, "to initialize item %08X\r\n", r.id);
        expected.push_back(line);
        std::snprintf(line, sizeof line, "register item %08X\r\n", r.id);
        expected.push_back(line);
    }
    EXPECT_EQ(creation_.trace, expected);
    // Building reads the three lighting bytes, each once (the two that hold 0 asked twice, as a 0
    // back may be no answer); nothing else touches the BIOS or the Super I/O.
    EXPECT_EQ(creation_.Counter("smi"), 5u);
    EXPECT_EQ(creation_.Counter("port_read") + creation_.Counter("port_write"), 5u) << "the five SMI port writes";

    for (ItemId header : {0x100600A0u, 0x110600A0u}) {
        const ItemStatus s = Get(header);
        EXPECT_EQ(s.status, STATUS_OK);
        EXPECT_EQ(s.value, 0);
        EXPECT_EQ(Set(header, 1).status, STATUS_UNSUPPORTED);
    }
}

}  // namespace
}  // namespace boot_test
