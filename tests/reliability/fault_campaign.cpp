/*
 * Finds every chance of a fault that one item's operations give and replays the operation with a
 * single fault at each. Run drives it: Fresh reloads the library, Prepare fills the shared block_
 * and blockSize_, and Call passes them to the item, so the three must run in that order. A clean
 * pass per operation counts the chances and keeps the reference answer. Each faulted pass repeats
 * the same steps with one fault armed, then collects the broken invariants, while Merge widens the
 * per-field extremes across all passes.
 */
#include "tests/reliability/fault_campaign.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "sim/control.h"

namespace test_support {
namespace {

const char* OpName(CampaignOp op) {
    switch (op) {
    case CampaignOp::Get: return "GetItem";
    case CampaignOp::Set: return "SetItem";
    case CampaignOp::SetFirst: return "SetItem at the first value";
    case CampaignOp::SetBeyond: return "SetItem past the last value";
    case CampaignOp::SetBelow: return "SetItem below the first value";
    }
    return "?";
}

std::string PointText(CampaignOp op, uint32_t kind, uint64_t position) {
    char text[96];
    std::snprintf(text, sizeof text, "[%s, %s at check %llu] ", OpName(op), SimFaultName(kind),
                  static_cast<unsigned long long>(position));
    return text;
}

// Items whose SetItem takes a list of sub-settings: the last index of the offset and the target.
struct SettingList {
    ItemId item;
    uint32_t offsetLast, targetLast;
};
// Prepare builds the block for these items from the bounds given here. An item not listed gets
// back what its own GetItem returned.
constexpr SettingList kSettingLists[] = {
    {0x030D0012, 1998, 1670}, {0x030D0022, 999, 900}, {0x030D0026, 1998, 1670}, {0x030D0028, 1998, 1670}};

// Ratio items whose values are staged per core group and committed through their select item.
struct RatioSelect {
    ItemId ratio, select;
};
constexpr RatioSelect kRatioSelects[] = {{0x03060013, 0x030600F0}, {0x03060015, 0x030600F5}};

// Masks out STATUS_DEFAULT first, so an OK status that also carries that bit still counts as
// success.
bool Succeeded(int32_t status) { return (status & ~STATUS_DEFAULT) == STATUS_OK; }

// A GetItem's answer: its status, value and the block it filled.
struct Reading {
    int32_t status = STATUS_NO_ANSWER;
    int32_t value = 0;
    std::vector<uint8_t> block;
};

// The reported size is cut to the buffer's capacity, so an answer claiming 2000 bytes in a
// 1024-byte block copies 1024 and reads nothing past the end.
Reading ReadingOf(const ItemStatus& s, const uint8_t* block, uint32_t capacity) {
    const uint32_t filled = s.dataSize < capacity ? s.dataSize : capacity;
    return {s.status, s.value, std::vector<uint8_t>(block, block + filled)};
}

// Chances of a fault each kind got so far.
std::vector<uint64_t> ChecksMade() {
    // Indexed by fault kind. The counters keep running, so Run takes one snapshot on each side of
    // the call and subtracts.
    std::vector<uint64_t> checks(SimFaultKindCount());
    for (uint32_t k = 0; k < checks.size(); ++k) checks[k] = SimFaultChecksMade(k);
    return checks;
}

}  // namespace

// Items listed here may answer ok with a different value under a fault. Run skips only the
// comparison with the clean answer for them; the invariants are still checked.
bool AnswersAProbe(ItemId id) {
    // A PMIC whose presence read fails is a PMIC not found: the bus reports a device that does not
    // answer as it reports any failed transaction.
    constexpr ItemId kProbeAnswers[] = {0x030E0019};
    for (ItemId p : kProbeAnswers)
        if (p == id) return true;
    return false;
}

// With a count of 5 the values are 4 for Set, 0 for SetFirst, 5 for SetBeyond and -1 for SetBelow.
// Without a count, limits of 10 and 20 give 20, 10, 21 and 9.
int32_t CampaignSetValue(const ItemDescriptor& d, CampaignOp op) {
    const bool ranged = d.count > 0;
    const int32_t first = ranged ? 0 : d.lowerLimit;
    // An upper limit of 0 is taken as none given, and the default value then serves as the last
    // one.
    const int32_t last = ranged ? d.count - 1 : d.upperLimit != 0 ? d.upperLimit : d.defaultValue;
    switch (op) {
    case CampaignOp::SetFirst: return first;
    case CampaignOp::SetBeyond: return last + 1;
    case CampaignOp::SetBelow: return first - 1;
    default: return last;
    }
}

std::vector<ItemId> FaultCampaign::RegisteredIds() {
    std::vector<ItemId> ids;
    // A failed load gives an empty list, which callers have to check for.
    if (!host_.Start(board_.c_str())) return ids;
    for (const RegisteredItem& item : host_.Items()) ids.push_back(item.descriptor.id);
    return ids;
}

// Counts the run before loading, so a failed load is counted too. Callers must use the pointer
// from the latest call, since each call starts the host again.
const RegisteredItem* FaultCampaign::Fresh(ItemId id, CampaignResult& result) {
    ++result.runs;
    if (!host_.Start(board_.c_str())) {
        result.violations.push_back("the library did not load: " + host_.Error());
        return nullptr;
    }
    const RegisteredItem* item = host_.Find(id);
    if (item == nullptr) result.violations.push_back("the item is not registered after a fresh load");
    return item;
}

void FaultCampaign::Prepare(const RegisteredItem& item, CampaignOp op) {
    // Bytes left by the previous run would otherwise show up in this run's block and upset the
    // comparison of clean and faulted answers.
    std::memset(block_, 0, sizeof block_);
    blockSize_ = sizeof block_;
    if (op == CampaignOp::Get) return;
    const ItemId id = item.descriptor.id;
    for (const SettingList& list : kSettingLists) {
        if (list.item != id) continue;
        // key, value pairs ended by the key 0xFFFFFFFF
        uint32_t offset = list.offsetLast, target = list.targetLast, mode = 1;
        if (op == CampaignOp::SetFirst) offset = target = mode = 0;
        // For 0x030D0022 this gives offset 1000, target 901 and mode 2, each one past its last
        // value.
        if (op == CampaignOp::SetBeyond) ++offset, ++target, ++mode;
        // The values are unsigned, so one below 0 wraps to 0xFFFFFFFF. It stands in the value half
        // of a pair here, not as the key that ends the list.
        if (op == CampaignOp::SetBelow) offset = target = mode = 0xFFFFFFFF;
        const uint32_t words[] = {0, offset, 1, target, 2, mode, 0xFFFFFFFF, 0};
        std::memcpy(block_, words, sizeof words);
        blockSize_ = sizeof words;
        return;
    }
    for (const RatioSelect& r : kRatioSelects) {
        if (r.ratio != id) continue;
        // Stage the last value for group 0, then select the commit: the operation then commits.
        const RegisteredItem* select = host_.Find(r.select);
        // Without the select item, the ratio item is prepared like an ordinary one, by the read
        // below.
        if (select == nullptr) break;
        CallSet(*select, 0, 0);
        // The staged value follows the operation, so SetFirst stages the first value and SetBeyond
        // one past the last. Group 0 must be selected before this call and 0xFF after it.
        CallSet(item, CampaignSetValue(item.descriptor, op), OP_APPLY);
        CallSet(*select, 0xFF, 0);
        return;
    }
    // If the read fails, or reports no size or one too large, blockSize_ stays at the full 1024
    // bytes.
    const ItemStatus got = CallGet(item, 0, block_, blockSize_);
    if ((got.status & ~STATUS_DEFAULT) == STATUS_OK && got.dataSize != 0 && got.dataSize <= sizeof block_)
        blockSize_ = got.dataSize;
}

ItemStatus FaultCampaign::Call(const RegisteredItem& item, CampaignOp op) {
    if (op == CampaignOp::Get) return CallGet(item, 0, block_, blockSize_);
    return CallSet(item, CampaignSetValue(item.descriptor, op), OP_STORE | OP_APPLY, block_, blockSize_);
}

void FaultCampaign::Merge(const DeviceLimits& limits) {
    for (const DeviceLimits::FieldReport& f : limits.Report()) {
        FieldExtremes& e = extremes_[f.field];
        // The allowed range is recorded even for a field that received nothing; the latest report
        // replaces earlier ones.
        e.allowedMin = f.allowedMin;
        e.allowedMax = f.allowedMax;
        if (f.values == 0) continue;
        if (e.values == 0 || f.seenMin < e.seenMin) e.seenMin = f.seenMin;
        if (e.values == 0 || f.seenMax > e.seenMax) e.seenMax = f.seenMax;
        // Must come last: a count of 0 marks the first report. Raised earlier, a first range of
        // 5..9 would be compared with the initial 0 and leave seenMin at 0.
        e.values += f.values;
    }
}

CampaignResult FaultCampaign::Run(ItemId id) {
    CampaignResult result;
    result.id = id;
    for (CampaignOp op :
         {CampaignOp::Get, CampaignOp::Set, CampaignOp::SetFirst, CampaignOp::SetBeyond, CampaignOp::SetBelow}) {
        // The clean run: the chances of a fault the operation gives, per kind.
        const RegisteredItem* item = Fresh(id, result);
        if (item == nullptr) return result;
        auto invariants = std::make_unique<BoardInvariants>(host_.Items());
        const std::vector<std::string> load = invariants->AfterLoad();
        // Only the campaign's first load is kept, so a load violation is not repeated for every
        // item and operation.
        if (!loadChecked_) {
            loadViolations_ = load;
            loadChecked_ = true;
        }
        SimSeedFaults(seed_);
        Prepare(*item, op);
        // Taken after Prepare, so the chances its own calls give are left out.
        const std::vector<uint64_t> before = ChecksMade();
        invariants->BeforeCall();
        ItemStatus answer = Call(*item, op);
        // Copied now because the faulted runs below reuse block_.
        const Reading cleanReading = ReadingOf(answer, block_, sizeof block_);
        const CallMade clean{item, op == CampaignOp::Get ? CallKind::Get : CallKind::Set,
                             op == CampaignOp::Get ? 0 : CampaignSetValue(item->descriptor, op), OP_STORE | OP_APPLY,
                             answer};
        for (const std::string& v : invariants->AfterCall(clean))
            result.violations.push_back("[" + std::string(OpName(op)) + ", no fault] " + v);
        Merge(invariants->Limits());
        const std::vector<uint64_t> after = ChecksMade();

        for (uint32_t kind = 0; kind < SimFaultKindCount(); ++kind) {
            const uint64_t chances = after[kind] - before[kind];
            if (chances == 0 || !SimFaultKindChecked(kind)) continue;
            const uint64_t tried = positionCap_ != 0 && chances > positionCap_ ? positionCap_ : chances;
            for (uint64_t i = 0; i < tried; ++i) {
                // With 10 chances and a cap of 4 the positions are 0, 2, 5 and 7: spread out,
                // distinct and always starting at the first.
                const uint64_t position = tried == chances ? i : i * chances / tried;
                const std::string where = PointText(op, kind, position);
                item = Fresh(id, result);
                if (item == nullptr) return result;
                invariants = std::make_unique<BoardInvariants>(host_.Items());
                invariants->AfterLoad();
                // Same seed and same preparation as the clean run, so that the operation reaches
                // the same checks up to the fault.
                SimSeedFaults(seed_);
                Prepare(*item, op);
                // Armed after Prepare, because positions count from the arming and must match the
                // chances counted for the call alone.
                SimArmFault(kind, static_cast<uint32_t>(position), 1);
                invariants->BeforeCall();
                answer = Call(*item, op);
                const uint64_t injected = SimFaultsInjected(kind);
                // Cleared before the invariants are checked, so a fault the call never reached
                // cannot strike during the check. The injected count is read before that.
                SimClearFaults();
                CallMade call = clean;
                // The copied record still points at the clean run's item, which belongs to an
                // earlier load.
                call.item = item;
                call.answer = answer;
                for (const std::string& v : invariants->AfterCall(call)) result.violations.push_back(where + v);
                if (injected != 1)
                    result.violations.push_back(where + "the fault was not injected (the run took another path)");
                // An ok answer carries what the device or the BIOS gave: the clean run's.
                if (op == CampaignOp::Get && Succeeded(answer.status) && !AnswersAProbe(id)) {
                    const Reading faulted = ReadingOf(answer, block_, sizeof block_);
                    if (faulted.value != cleanReading.value || faulted.block != cleanReading.block)
                        result.violations.push_back(where + DescribeCall(call) + "answered ok with value " +
                                                    std::to_string(faulted.value) +
                                                    (faulted.block != cleanReading.block ? " and another block" : "") +
                                                    " where the read without the fault gives " +
                                                    std::to_string(cleanReading.value));
                }
                Merge(invariants->Limits());
                ++result.faultPoints;
                ++result.pointsPerKind[SimFaultName(kind)];
            }
        }
    }
    return result;
}

}  // namespace test_support
