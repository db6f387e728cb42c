// Progress of a flash run, from the module's segment callbacks and its block
// counter: blocks done of the validation run's total, and the region the
// last erase or write request went to.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "hw/kesmo.h"

namespace romflash {

// Name of the flash area holding the offset ("record store" inside FV_BACKUP), or "?" outside the part.
std::string AreaName(uint32_t flashOffset);

class UpdateProgress {
public:
    using Sink = std::function<void(const std::string& text)>;
    // interactive: redraw one line in place (a terminal); otherwise print a line when the region
    // changes and at every tenth of the way.
    UpdateProgress(uint32_t total, bool interactive, Sink sink);

    // One segment callback; blockCount is FLOQ_block_count as the callback sees it.
    void Segment(const KesmoSegmentRecord& record, uint32_t blockCount);
    // After the flash run: the last line and the end of the bar.
    void Finish(uint32_t blockCount);

    uint32_t WriteRequests() const { return writes_; }
    uint32_t EraseRequests() const { return erases_; }
    uint32_t Callbacks() const { return callbacks_; }
    // The region of the last erase or write request ("" before the first), and the blocks done
    // of Total() when FLOQ_block_count reads `blockCount`.
    const std::string& Region() const { return region_; }
    uint32_t BlocksDone(uint32_t blockCount) const { return Done(blockCount); }
    uint32_t Total() const { return total_; }
    // The bar line for `done` blocks at the current region.
    std::string Line(uint32_t done) const;

private:
    uint32_t Done(uint32_t blockCount) const;
    void Show(uint32_t done, bool force);

    uint32_t total_;
    bool interactive_;
    Sink sink_;
    KesmoSegmentRecord previous_{};
    std::string region_;
    std::string shownRegion_;
    int shownTenth_ = -1;
    int shownPercent_ = -1;
    uint32_t writes_ = 0, erases_ = 0, callbacks_ = 0;
    size_t lastWidth_ = 0;
    std::string lastLine_;
};

}  // namespace romflash
