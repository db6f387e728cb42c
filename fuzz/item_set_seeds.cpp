// Seeds of the item set target, from the set as it loads: for every item of
// the default board its normal use (its descriptor, a get with no block and
// with blocks of the sizes the block items answer, a set of its first, default
// and last index with each operation word, the blocks the block items take,
// terminated and not), ratios staged and committed; on every board profile a
// get of every item and a set of every item to its default; on the default
// board the get sweep also with each kind of seeded fault.
#include <initializer_list>
#include <optional>

#include "fuzz/item_set_input.h"
#include "fuzz/item_set_load.h"
#include "replay_seeds.h"
#include "sim/control.h"

namespace {

using item_set_fuzz::Block;
using item_set_fuzz::Call;
using item_set_fuzz::Entry;

constexpr uint32_t kListEnd = 0xFFFFFFFF;
constexpr uint32_t kGetBlockSizes[] = {4, 88};  // PMIC presence bytes; three voltage sub-settings

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(w >> shift));
    return out;
}

Call Get(uint8_t item, Block block = Block::None, uint32_t length = 0) {
    Call c;
    c.item = item;
    c.entry = Entry::Get;
    c.block = block;
    if (block == Block::None)
        c.length = length;
    else
        c.data.assign(length, 0);
    return c;
}

Call Set(uint8_t item, int32_t value, uint32_t operation, Block block = Block::None, std::vector<uint8_t> data = {}) {
    Call c;
    c.item = item;
    c.entry = Entry::Set;
    c.block = block;
    c.value = value;
    c.operation = operation;
    c.data = std::move(data);
    return c;
}

// What the block items take: voltage (key, value) pairs, fan (header, temperature) pairs, a fan and its
// temperature sources, the two bytes of a drive mode; terminated, cut short, and unterminated.
std::vector<std::vector<uint8_t>> SetBlocks() {
    std::vector<uint8_t> driveMode = {0, 1};
    return {
        Words({0, 999, 1, 0, 2, 0, kListEnd, 0}), Words({0, 1000, 1, 1}),  Words({0, 5, kListEnd}),
        Words({0, 45, 1, 50, kListEnd}),         Words({0, 45, 1}),       Words({2, 1, 2, 3, kListEnd}),
        Words({1, 4, kListEnd}),                 driveMode,               {1},
    };
}

std::vector<Call> NormalUse(uint8_t index, const ItemDescriptor& d) {
    Call info;
    info.item = index;
    info.entry = Entry::Info;
    std::vector<Call> calls = {info, Get(index)};
    for (uint32_t size : kGetBlockSizes) {
        calls.push_back(Get(index, Block::Exact, size));
        calls.push_back(Get(index, Block::Roomy, size - 1));
    }
    std::vector<int32_t> values = {0, d.defaultValue};
    if (d.count > 1) values.push_back(d.count - 1);
    for (int32_t v : values)
        for (uint32_t operation = 0; operation <= 3; ++operation) calls.push_back(Set(index, v, operation));
    for (auto& block : SetBlocks()) calls.push_back(Set(index, d.defaultValue, 3, Block::Exact, block));
    calls.push_back(Get(index));
    return calls;
}

// The registry index of an item, or nothing when the board did not register it.
std::optional<uint8_t> IndexOf(const std::vector<item_set_fuzz::RegisteredItem>& items, ItemId id) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].descriptor.id == id) return static_cast<uint8_t>(i);
    return std::nullopt;
}

// Ratios staged per core group and then committed (group 0xFF), live and for the BIOS: the select
// item picks the group the ratio item's next set stages.
std::vector<std::vector<Call>> StagedRatios(const std::vector<item_set_fuzz::RegisteredItem>& items) {
    constexpr ItemId kPairs[][2] = {{0x030600F0, 0x03060013}, {0x030600F5, 0x03060015}};  // select, ratio
    constexpr int32_t kCommitGroup = 0xFF;
    std::vector<std::vector<Call>> out;
    for (const auto& pair : kPairs) {
        const auto select = IndexOf(items, pair[0]);
        const auto ratio = IndexOf(items, pair[1]);
        if (!select || !ratio) continue;
        for (uint32_t operation : {OP_APPLY, OP_STORE})
            out.push_back({Set(*select, 0, 0), Set(*ratio, 20, operation), Set(*select, 1, 0),
                           Set(*ratio, 22, operation), Set(*select, kCommitGroup, 0), Set(*ratio, 0, operation),
                           Set(*select, 0, 0), Get(*ratio)});
    }
    return out;
}

}  // namespace

ReplaySeeds TargetSeeds() {
    ReplaySeeds seeds;
    std::vector<item_set_fuzz::RegisteredItem> items;
    for (uint32_t board = 0; board < SimBoardCount(); ++board) {
        if (!item_set_fuzz::LoadItemSet(SimBoardNameAt(board), items)) continue;
        std::vector<Call> sweep;
        for (size_t i = 0; i < items.size() && sweep.size() < item_set_fuzz::kMaxCalls; ++i)
            sweep.push_back(Get(static_cast<uint8_t>(i)));
        item_set_fuzz::Head head;
        head.board = static_cast<uint8_t>(board);
        seeds.inputs.push_back(item_set_fuzz::EncodeInput(head, sweep));
        // Every item set to its default, both operations, as the board's own settings are written back.
        std::vector<Call> defaults;
        for (size_t i = 0; i < items.size() && defaults.size() < item_set_fuzz::kMaxCalls; ++i)
            defaults.push_back(Set(static_cast<uint8_t>(i), items[i].descriptor.defaultValue, OP_STORE | OP_APPLY));
        seeds.inputs.push_back(item_set_fuzz::EncodeInput(head, defaults));
        if (board != 0) continue;
        for (const auto& calls : StagedRatios(items)) seeds.inputs.push_back(item_set_fuzz::EncodeInput(head, calls));
        for (size_t i = 0; i < items.size(); ++i)
            seeds.inputs.push_back(item_set_fuzz::EncodeInput(head, NormalUse(static_cast<uint8_t>(i), items[i].descriptor)));
        // The same sweep once with every fault kind failing its first chance.
        for (uint32_t kind = 0; kind < SimFaultKindCount(); ++kind) {
            item_set_fuzz::Head faulty = head;
            faulty.fault = static_cast<uint8_t>(kind + 1);
            faulty.faultCount = 1;
            seeds.inputs.push_back(item_set_fuzz::EncodeInput(faulty, sweep));
        }
    }
    static constexpr char kFavoured[] = "\x00\x01\x02\x03\x04\x05\x06\x08\x09\x0a\x10\x58\xff";
    seeds.favoured = std::string_view(kFavoured, sizeof kFavoured - 1);
    seeds.randomInputs = 100;  // each loads the whole set, twice
    return seeds;
}
