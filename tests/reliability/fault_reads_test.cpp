// Reads under faults from the library's load on: the board is loaded with one
// fault armed at one of its kind's chances (counted from the load's start, so
// constructors meet it too) or at every chance, then every registered item is
// read once in registration order. An item that answers ok answers what it
// answers on a board without the fault: a read that failed is never an ok
// answer with a value made up from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sim/control.h"
#include "tests/reliability/fault_campaign.h"
#include "tests/support/plugin_host.h"

namespace test_support {
namespace {

constexpr uint32_t kForever = 0xFFFFFFFF;

struct Reading {
    int32_t status;
    int32_t value;
    std::vector<uint8_t> block;
};

bool Succeeded(int32_t status) { return (status & ~STATUS_DEFAULT) == STATUS_OK; }

// One GetItem of every registered item, in registration order.
std::map<ItemId, Reading> ReadEveryItem(const PluginHost& host) {
    std::map<ItemId, Reading> readings;
    for (const RegisteredItem& item : host.Items()) {
        uint8_t block[1024] = {};
        const ItemStatus s = CallGet(item, 0, block, sizeof block);
        const uint32_t filled = s.dataSize < sizeof block ? s.dataSize : sizeof block;
        readings[item.descriptor.id] = {s.status, s.value, std::vector<uint8_t>(block, block + filled)};
    }
    return readings;
}

std::vector<uint32_t> CheckedKinds() {
    std::vector<uint32_t> kinds;
    for (uint32_t k = 0; k < SimFaultKindCount(); ++k)
        if (SimFaultKindChecked(k)) kinds.push_back(k);
    return kinds;
}

class FaultReads : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FaultReads, AnOkAnswerUnderAFaultIsTheCleanOne) {
    const uint32_t kind = GetParam();
    PluginHost host(TUNELINK_PATH);
    ASSERT_TRUE(host.Start("k900b")) << host.Error();
    const std::map<ItemId, Reading> clean = ReadEveryItem(host);
    const uint64_t chances = SimFaultChecksMade(kind);
    if (chances == 0) GTEST_SKIP() << "neither the load nor a read gives " << SimFaultName(kind) << " a chance";

    uint32_t plans = 0, okAnswers = 0, failures = 0;
    // Every chance first, then each one alone.
    for (uint64_t plan = 0; plan <= chances; ++plan) {
        const bool always = plan == 0;
        const uint64_t position = always ? 0 : plan - 1;
        ASSERT_EQ(SimSelectBoard("k900b"), 0);
        SimArmFault(kind, static_cast<uint32_t>(position), always ? kForever : 1);
        ASSERT_TRUE(host.Load()) << host.Error();
        const std::map<ItemId, Reading> faulted = ReadEveryItem(host);
        SimClearFaults();
        ++plans;
        for (const auto& [id, r] : faulted) {
            const auto c = clean.find(id);
            if (c == clean.end() || !Succeeded(r.status) || AnswersAProbe(id)) continue;
            ++okAnswers;
            if (r.value == c->second.value && r.block == c->second.block) continue;
            if (++failures <= 10)
                ADD_FAILURE() << SimFaultName(kind) << (always ? " at every chance" : " at chance ")
                              << (always ? "" : std::to_string(position)) << ": item " << std::hex << id << std::dec
                              << " answered ok with value " << r.value
                              << (r.block != c->second.block ? " and another block" : "")
                              << " where the board without the fault gives " << c->second.value;
        }
    }
    std::printf("%s: %llu chances, %u loads, %u ok answers checked\n", SimFaultName(kind),
                static_cast<unsigned long long>(chances), plans, okAnswers);
    EXPECT_EQ(failures, 0u);
}

std::string KindName(const ::testing::TestParamInfo<uint32_t>& info) { return SimFaultName(info.param); }

INSTANTIATE_TEST_SUITE_P(Kinds, FaultReads, ::testing::ValuesIn(CheckedKinds()), KindName);

}  // namespace
}  // namespace test_support
