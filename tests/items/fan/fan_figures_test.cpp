// What one call of each fan and monitor class costs on the board: SMIs,
// port accesses, lock attempts (sleeps between them) and board time. The
// figures are printed for the record; the SMI and lock counts are fixed by
// what each class reads.
#include <cstdio>
#include <functional>

#include "tests/items/fan/fan_board_fixture.h"

namespace fan_test {
namespace {

using FanFigures = FanBoardTest;

struct Cost {
    uint64_t smis, ports, locks, sleeps, us;
};

template <class Call>
Cost Measure(Call call) {
    SimResetCounters();
    SimClearTrace();
    SimClearPortLog();
    const uint64_t start = SimVirtualTimeUs();
    call();
    return {Counter("smi"), Counter("port_read") + Counter("port_write"), Counter("lock"), Counter("sleep"),
            SimVirtualTimeUs() - start};
}

TEST_F(FanFigures, EachClassCostsWhatItReads) {
    uint8_t lowSpeed[2] = {0, 1};
    struct Row {
        const char* what;
        std::function<void()> call;
        uint64_t smis;
        uint64_t locks;  // global lock attempts of the call
    };
    const Row rows[] = {
        {"C_HWM_TEMPERATURE_ITEM GetItem", [&] { Get(0x06030012); }, 0, 1},
        {"C_HWM_FAN_SPEED_ITEM GetItem", [&] { Get(0x06040013); }, 0, 1},
        {"C_HWM_VOLTAGE_ITEM GetItem", [&] { Get(0x06020080); }, 0, 1},
        {"C_FANSETUP_ITEM GetItem (first)", [&] { Get(0x04070070); }, 2, 0},  // it holds 0: asked twice
        {"C_FANSETUP_ITEM SetItem", [&] { Set(0x04070070, 1); }, 2, 0},          // the write and its read-back
        {"C_FAN_AUTO_DETECT_ITEM GetItem", [&] { Get(0x04070078); }, 2, 1},
        {"C_FAN_EQ_MODE_ITEM GetItem", [&] { Get(0x040D001D); }, 0, 0},
        {"C_FAN_EQ_MODE_ITEM SetItem (off, PWM)", [&] { SetBlock(0x040D001D, lowSpeed, 2); }, 0, 1},
        {"C_FAN_SOURCE_ITEM SetItem (one pair)", [&] { SetWords(0x04060022, {0, 45, 0xFFFFFFFF}); }, 0, 1},
        {"C_FAN_MULTI_SOURCE_ITEM SetItem (3 sources)",
         [&] { SetWords(0x040D002B, {1, 0x06030012, 0x06030020, 0x06030021}); }, 0, 1},
        {"C_FAN_EXT_TEMP_ITEM SetItem", [&] { Set(0x0406002C, 50); }, 0, 1},
    };
    for (const Row& r : rows) {
        const Cost c = Measure(r.call);
        std::printf("%-46s smi %llu  ports %3llu  lock attempts %llu  board time %6llu us\n", r.what,
                    static_cast<unsigned long long>(c.smis), static_cast<unsigned long long>(c.ports),
                    static_cast<unsigned long long>(c.locks),
                    static_cast<unsigned long long>(c.us));
        EXPECT_EQ(c.smis, r.smis) << r.what;
        EXPECT_EQ(c.locks, r.locks) << r.what;
        EXPECT_EQ(c.sleeps, 0u) << r.what << ": an uncontended lock is taken at once";
    }
    EXPECT_EQ(Measure([&] { Get(0x06030012); }).ports, Measure([&] { Get(0x06020080); }).ports);
}

}  // namespace
}  // namespace fan_test
