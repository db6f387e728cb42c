// libFuzzer target: the whole registered item set on the simulated board,
// called through the registry's entry points as a host calls them. The input
// (fuzz/item_set_input.h) picks the board profile, a seeded fault, and a run
// of calls: which item, which entry point, the ItemStatus words and the data
// block. Every input starts from a fresh board and a fresh load of the set.
//
// After every call the board's invariants (tests/support/board_invariants.h:
// a defined status, nothing left mapped, the global lock given back, no
// success after a refused write, no device value outside the advertised
// ranges) and the host's records: nothing written outside the words and the
// block the plug-in may write, a descriptor unchanged since registration, no
// physical allocation left behind.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/item_set_input.h"
#include "fuzz/item_set_load.h"
#include "sim/control.h"
#include "tests/support/board_invariants.h"

namespace item_set_fuzz {
namespace {

constexpr uint32_t kGuardWord = 0xC5C5C5C5;
constexpr uint8_t kGuardByte = 0xA5;
constexpr uint32_t kGuardBytes = 64;  // past a roomy block's dataSize

[[noreturn]] void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("item set fuzz: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

uint64_t CounterNamed(const char* name) {
    const int index = SimCounterByName(name);
    if (index < 0) Fail("the board has no counter %s", name);
    return SimCounterValue(static_cast<uint32_t>(index));
}

void FailOn(const std::vector<std::string>& violations) {
    if (violations.empty()) return;
    for (const std::string& v : violations) std::fprintf(stderr, "item set fuzz: %s\n", v.c_str());
    Fail("%zu invariants broken", violations.size());
}

// The plug-in allocates no physical memory; nothing may be freed that was not allocated.
void CheckAllocations(ItemId id, const char* after) {
    if (SimLiveAllocationCount() != 0 || CounterNamed("free_unknown") != 0)
        Fail("item %08X %s: physical allocations unbalanced", id, after);
}

// One answer, for comparing two runs of an input.
struct Answer {
    int32_t status;
    int32_t value;
    uint32_t dataSize;
    bool operator==(const Answer&) const = default;
};

Answer CallInfo(const RegisteredItem& item) {
    // Exactly the record's size on the heap: a write past it is caught.
    auto out = std::make_unique<ItemDescriptor>();
    item.entry.info(out.get());
    if (std::memcmp(out.get(), &item.descriptor, sizeof(ItemDescriptor)) != 0)
        Fail("item %08X: the descriptor changed after registration", item.descriptor.id);
    return {0, 0, 0};
}

Answer CallGetOrSet(const RegisteredItem& item, const Call& call, test_support::BoardInvariants& invariants) {
    const ItemId id = item.descriptor.id;
    const char* what = call.entry == Entry::Get ? "get" : "set";
    const uint32_t guard = call.block == Block::Roomy ? kGuardBytes : 0;
    std::unique_ptr<uint8_t[]> block;
    if (call.block != Block::None) {
        block = std::make_unique<uint8_t[]>(call.length + guard);  // exactly sized unless roomy
        if (!call.data.empty()) std::memcpy(block.get(), call.data.data(), call.data.size());
        std::memset(block.get() + call.length, kGuardByte, guard);
    }
    auto s = std::make_unique<ItemStatus>();
    *s = ItemStatus{static_cast<int32_t>(kGuardWord), kGuardWord, call.value, call.operation, kGuardWord, kGuardWord,
                    call.length, block.get()};
    invariants.BeforeCall();
    if (call.entry == Entry::Get)
        item.entry.get(s.get());
    else
        item.entry.set(s.get());

    test_support::CallMade made;
    made.item = &item;
    made.kind = call.entry == Entry::Get ? test_support::CallKind::Get : test_support::CallKind::Set;
    made.value = call.value;
    made.operation = call.operation;
    made.answer = *s;
    FailOn(invariants.AfterCall(made));
    if (s->reserved1 != kGuardWord || s->reserved4 != kGuardWord || s->reserved5 != kGuardWord)
        Fail("item %08X %s: wrote a word of ItemStatus it does not own", id, what);
    // Some items pass the caller's record on to the items behind them with another value and
    // operation; the block's address is the caller's.
    if (s->data != block.get()) Fail("item %08X %s: rewrote the data word", id, what);
    for (uint32_t i = 0; i < guard; ++i)
        if (block[call.length + i] != kGuardByte)
            Fail("item %08X %s: wrote byte %u of a block of %u", id, what, call.length + i, call.length);
    CheckAllocations(id, what);
    return {s->status, s->value, s->dataSize};
}

struct Outcome {
    std::vector<Answer> answers;
    std::vector<uint64_t> counters;
    uint32_t traceLines = 0;
    bool operator==(const Outcome&) const = default;
};

Outcome RunInput(const uint8_t* data, size_t size) {
    static std::vector<RegisteredItem> items;
    InputReader input(data, size);
    const Head head = input.ReadHead();
    const char* board = SimBoardNameAt(head.board % SimBoardCount());
    if (!LoadItemSet(board, items)) Fail("board %s does not load", board);
    if (items.empty()) Fail("board %s: nothing registered", board);
    test_support::BoardInvariants invariants(items);
    FailOn(invariants.AfterLoad());
    CheckAllocations(0, "load");
    if (head.fault != 0)
        SimArmFault((head.fault - 1u) % SimFaultKindCount(), head.faultSkip, head.faultCount == 0 ? 1 : head.faultCount);
    Outcome outcome;
    Call call;
    for (size_t n = 0; n < kMaxCalls && input.Next(call); ++n) {
        const RegisteredItem& item = items[call.item % items.size()];
        outcome.answers.push_back(call.entry == Entry::Info ? CallInfo(item) : CallGetOrSet(item, call, invariants));
    }
    for (uint32_t c = 0; c < SimCounterCount(); ++c) outcome.counters.push_back(SimCounterValue(c));
    outcome.traceLines = SimTraceLineCount();
    return outcome;
}

}  // namespace
}  // namespace item_set_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const item_set_fuzz::Outcome first = item_set_fuzz::RunInput(data, size);
#if defined(VELDOR_FUZZ_REPLAY)
    // A second load must answer the same: state kept from one load to the next would show here.
    if (!(item_set_fuzz::RunInput(data, size) == first))
        item_set_fuzz::Fail("an input answered differently on a second load");
#else
    (void)first;
#endif
    return 0;
}
