/*
 * Measures one operation on the simulated board by resetting the board's counters, noting its
 * clock and the thread's CPU clock, running the operation and reading everything again. A CostSpan
 * does the bracketing, while the two Measure functions bring the board and the plug-in into the
 * right state beforehand and add the answer afterwards. The counters belong to the board and not
 * to the span, so spans must not overlap. Failures before the call come back as an unmeasured
 * sample with a reason.
 */
#include "tests/costs/probe/cost_probe.h"

#include <time.h>

#include <vector>

#include "sim/control.h"

namespace item_costs {

namespace {

CostSample Failed(std::string why) {
    CostSample sample;
    sample.error = std::move(why);
    return sample;
}

}  // namespace

// The CPU clock is read last here and first in End, which keeps the cost of the bookkeeping out of
// the measured time.
CostSpan::CostSpan() {
    SimResetCounters();
    boardStart_ = SimVirtualTimeUs();
    cpuStart_ = ThreadCpuNs();
}

void CostSpan::End(CostSample& sample) const {
    const uint64_t cpuEnd = ThreadCpuNs();
    sample.boardUs = SimVirtualTimeUs() - boardStart_;
    sample.hostCpuNs = cpuEnd - cpuStart_;
    sample.counters = ReadBoardCounters();
    for (const char* wait : {"sleep", "tick_query", "smbus_transaction"}) {
        // A negative index means the board has no counter of that name, and it then adds nothing.
        const int counter = SimCounterByName(wait);
        if (counter >= 0) sample.waits += SimCounterValue(static_cast<uint32_t>(counter));
    }
    sample.measured = true;
}

CounterValues ReadBoardCounters() {
    CounterValues values{};
    for (size_t i = 0; i < kCounterColumnCount; ++i) {
        const int counter = SimCounterByName(kCounterColumns[i].boardCounter);
        values[i] = counter < 0 ? 0 : SimCounterValue(static_cast<uint32_t>(counter));
    }
    return values;
}

// Time spent asleep does not count. For example, 2 s and 5 ns give 2000000005.
uint64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

CostSample MeasureItemRow(test_support::PluginHost& host, const FloorRow& row, const char* board) {
    if (row.op == Op::Load) return Failed("a load row is measured with the whole load");
    if (!host.Start(board)) return Failed("the plug-in did not load: " + host.Error());
    const test_support::RegisteredItem* item = host.Find(row.id);
    if (item == nullptr) return Failed("not registered on board " + std::string(board));

    // The block the call hands over; a set row's preceding GetItem fills a get:N block and
    // sees a block of the row's size in the other forms, as a host showing the value would.
    std::vector<uint8_t> block(row.data == DataForm::Bytes ? row.bytes : std::vector<uint8_t>(row.dataSize));
    void* data = row.data == DataForm::None ? nullptr : block.data();
    // This get runs before the span opens, so its cost is not charged to the set. In the FromGet
    // form it writes into the very block the set then hands over.
    if (row.op == Op::Set) {
        std::vector<uint8_t> shown(row.dataSize);
        void* shownData = row.data == DataForm::FromGet ? block.data() : (shown.empty() ? nullptr : shown.data());
        test_support::CallGet(*item, 0, shownData, row.dataSize);
    }

    CostSample sample;
    ItemStatus answer{};
    {
        const CostSpan span;
        answer = row.op == Op::Get ? test_support::CallGet(*item, 0, data, row.dataSize)
                                   : test_support::CallSet(*item, row.value, row.operation, data, row.dataSize);
        span.End(sample);
    }
    sample.status = static_cast<int32_t>(answer.status);
    sample.value = answer.value;
    return sample;
}

CostSample MeasureWholeLoad(test_support::PluginHost& host, const char* board) {
    // The library has to be out first, or the load below would not run its start-up work again.
    host.Unload();
    if (SimSelectBoard(board) != 0) return Failed("unknown board " + std::string(board));
    CostSample sample;
    bool loaded = false;
    {
        const CostSpan span;
        loaded = host.Load();
        span.End(sample);
    }
    if (!loaded) return Failed("the plug-in did not load: " + host.Error());
    sample.status = static_cast<int32_t>(host.Items().size());
    return sample;
}

}  // namespace item_costs
