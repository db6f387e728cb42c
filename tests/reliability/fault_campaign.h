// A fault campaign over one registered item: each of its operations is run
// clean to count the chances of a fault its devices give (per kind), then
// once more on a fresh board for every kind and every one of those chances,
// with that one fault armed; the board's invariants are checked after each
// run. The plan is fixed (seeded fault layer, no random choices), so a
// campaign repeats exactly.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/board_invariants.h"

namespace test_support {

// GetItem; SetItem with the last and with the first valid value; SetItem one past either end of
// the advertised range.
enum class CampaignOp { Get, Set, SetFirst, SetBeyond, SetBelow };

struct CampaignResult {
    ItemId id = 0;
    uint32_t faultPoints = 0;  // (kind, position) pairs tried, over the item's operations
    uint32_t runs = 0;         // loads of the library on a fresh board
    std::map<std::string, uint32_t> pointsPerKind;
    std::vector<std::string> violations;
};

struct FieldExtremes {
    int64_t allowedMin = 0, allowedMax = 0, seenMin = 0, seenMax = 0;
    uint64_t values = 0;
};

class FaultCampaign {
public:
    // positionCap: at most that many positions per kind, spread over all of them (0: every one).
    FaultCampaign(const char* libraryPath, const char* board, uint32_t seed, uint32_t positionCap)
        : host_(libraryPath), board_(board), seed_(seed), positionCap_(positionCap) {}

    // The ids registered on the board, in registration order.
    std::vector<ItemId> RegisteredIds();
    CampaignResult Run(ItemId id);

    // What each device field received over every run so far.
    const std::map<std::string, FieldExtremes>& Extremes() const { return extremes_; }
    // Violations the load itself showed (once per campaign).
    const std::vector<std::string>& LoadViolations() const { return loadViolations_; }

private:
    // A fresh board with the library loaded and the item found; null (with a violation) when not.
    const RegisteredItem* Fresh(ItemId id, CampaignResult& result);
    // Before the operation: a GetItem fills the block a SetItem then passes back.
    void Prepare(const RegisteredItem& item, CampaignOp op);
    ItemStatus Call(const RegisteredItem& item, CampaignOp op);
    void Merge(const DeviceLimits& limits);

    PluginHost host_;
    std::string board_;
    uint32_t seed_;
    uint32_t positionCap_;
    uint8_t block_[1024] = {};
    uint32_t blockSize_ = 0;
    std::map<std::string, FieldExtremes> extremes_;
    std::vector<std::string> loadViolations_;
    bool loadChecked_ = false;
};

// The value a SetItem of the campaign passes: the descriptor's last index, else its upper limit,
// else its default; the first index (or lower limit) for SetFirst; one past either end for SetBeyond
// and SetBelow.
int32_t CampaignSetValue(const ItemDescriptor& d, CampaignOp op);

// Items whose GetItem answers the outcome of a probe, so that a fault may change an ok answer.
bool AnswersAProbe(ItemId id);

}  // namespace test_support
