#include "host/tunectl/item_coupling.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// "Set Power Save C-state" switches the processor's C-states and the link power management as
// one setting: it writes the sixteen setup switches of its group, the hot plug switches last.
constexpr ItemId kPowerSaveSwitches[] = {
    0x0B070060, 0x0B070061, 0x0B070062, 0x0B070063, 0x0B070064, 0x0B070065, 0x0B070066, 0x0B070067,
    0x0B070068, 0x0B070069, 0x0B070070, 0x0B070071, 0x0B070072, 0x0B070073, 0x0B070074, 0x0B070075,
};
// "Set Turbo Profile" writes the profile number and its "profile 0" flag, two hidden fields of
// the BIOS's overclocking settings.
constexpr ItemId kTurboProfileFields[] = {0x0B24FF00, 0x0B24FF16};
// "PPT Ctrl" programs the package power limit of "PPT Limit[W]" through that item.
constexpr ItemId kPptLimit[] = {0x0B060081};

constexpr ItemWrites kItemsThatWriteOthers[] = {
    {0x0B060024, kTurboProfileFields},
    {0x0B060055, kPowerSaveSwitches},
    {0x0B060080, kPptLimit},
};

constexpr ItemId kNoSetting[] = {
    0x0406002C,  // "GPU Temperature": fed by the host, answers a failure until it is given one
    0x0406002D,  // "DRAM Temperature": the same
    0x0B060082,  // "PPT Value[W]": the package power measured, different at every reading
    0x0B060083,  // "PPT PS Flag": whether the limits in force are the BIOS's own; its set does nothing
};

}  // namespace

std::span<const ItemWrites> ItemsThatWriteOthers() { return kItemsThatWriteOthers; }

std::span<const ItemId> WrittenBy(ItemId writer) {
    for (const ItemWrites& w : kItemsThatWriteOthers)
        if (w.writer == writer) return w.written;
    return {};
}

bool HoldsNoSetting(ItemId id) { return std::find(std::begin(kNoSetting), std::end(kNoSetting), id) != std::end(kNoSetting); }

std::vector<size_t> SetOrder(std::span<const ItemId> ids) {
    // The writers of each item among `ids` that are not placed yet; an item is ready when it has none.
    std::vector<size_t> unplacedWriters(ids.size(), 0);
    auto indexOf = [&ids](ItemId id) {
        const auto it = std::find(ids.begin(), ids.end(), id);
        return it == ids.end() ? ids.size() : static_cast<size_t>(it - ids.begin());
    };
    for (size_t w = 0; w < ids.size(); ++w)
        for (ItemId written : WrittenBy(ids[w]))
            if (const size_t i = indexOf(written); i < ids.size() && i != w) ++unplacedWriters[i];
    // Always the earliest registered of the ready items, so nothing moves that need not.
    std::set<size_t> ready;
    for (size_t i = 0; i < ids.size(); ++i)
        if (unplacedWriters[i] == 0) ready.insert(i);
    std::vector<size_t> order;
    while (!ready.empty()) {
        const size_t next = *ready.begin();
        ready.erase(ready.begin());
        order.push_back(next);
        for (ItemId written : WrittenBy(ids[next]))
            if (const size_t i = indexOf(written); i < ids.size() && i != next && --unplacedWriters[i] == 0)
                ready.insert(i);
    }
    // Writers that write each other in a ring have no first: they keep registration order.
    for (size_t i = 0; i < ids.size(); ++i)
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    return order;
}
