/*
 * Turns the segment callbacks of a flash run into lines of text for a sink. Segment compares each
 * record with the one before, updates the request counters and the region, and hands the blocks
 * done to Show, which drops a line that would tell nothing new. The block counter runs downwards,
 * from the total to zero. Counters and last-shown values are not reset, so each run needs its own
 * object.
 */
#include "host/romflash/progress.h"

#include <cstdio>
#include <cstring>

#include "flash/region_table.h"
#include "flash/update_sequence.h"

namespace romflash {
namespace {
constexpr uint8_t kSubErase = 0x22;
constexpr uint8_t kSubWrite = 0x23;
constexpr int kBarWidth = 30;
}  // namespace

std::string AreaName(uint32_t offset) {
    // Tested before the table because the record store lies inside a region that would match too.
    // The subtraction follows the lower-bound test, so it cannot wrap below zero.
    if (offset >= floq::kRecordStoreOffset && offset - floq::kRecordStoreOffset < floq::kRecordStoreSize) return "record store";
    for (const floq::FlashRegion& r : floq::kRegionTable)
        if (offset >= r.offset && offset - r.offset < r.size) return r.name;
    return "?";
}

UpdateProgress::UpdateProgress(uint32_t total, bool interactive, Sink sink)
    : total_(total), interactive_(interactive), sink_(std::move(sink)) {}

// With a total of 200, a counter of 150 gives 50 done; a counter above the total gives 0 and not a
// wrapped huge number.
uint32_t UpdateProgress::Done(uint32_t blockCount) const {
    // A retried block raises the counter again; it never stands above the total in a sound run.
    return blockCount >= total_ ? 0 : total_ - blockCount;
}

std::string UpdateProgress::Line(uint32_t done) const {
    // 64 bits keep d * 100 from overflowing. With 2048 of 8192 blocks done, the bar gets 7 of 30
    // marks and the text says 25%.
    const uint64_t d = done > total_ ? total_ : done;
    const int filled = total_ == 0 ? kBarWidth : static_cast<int>(d * kBarWidth / total_);
    const int percent = total_ == 0 ? 100 : static_cast<int>(d * 100 / total_);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '.');
    char text[160];
    std::snprintf(text, sizeof text, "[%s] %3d%%  %u/%u blocks  %s", bar.c_str(), percent,
                  static_cast<unsigned>(d), static_cast<unsigned>(total_),
                  region_.empty() ? "starting" : region_.c_str());
    return text;
}

void UpdateProgress::Show(uint32_t done, bool force) {
    const uint64_t d = done > total_ ? total_ : done;
    const int percent = total_ == 0 ? 100 : static_cast<int>(d * 100 / total_);
    const int tenth = percent / 10;
    if (interactive_) {
        if (!force && percent == shownPercent_ && region_ == shownRegion_) return;
        std::string line = Line(done);
        const size_t width = line.size();
        // Spaces cover the tail of a longer earlier line, which the carriage return alone would
        // leave on screen.
        if (width < lastWidth_) line.append(lastWidth_ - width, ' ');
        lastWidth_ = width;
        sink_("\r" + line);
    } else {
        if (!force && tenth == shownTenth_ && region_ == shownRegion_) return;
        const std::string line = Line(done) + "\n";
        // A forced last line may equal the one just printed; it is then left out.
        if (line == lastLine_) return;
        sink_(line);
        lastLine_ = line;
    }
    shownPercent_ = percent;
    shownTenth_ = tenth;
    shownRegion_ = region_;
}

void UpdateProgress::Segment(const KesmoSegmentRecord& record, uint32_t blockCount) {
    // Counted first, so that the very first record is not taken for a repeat when it happens to
    // equal the zeroed previous_.
    ++callbacks_;
    // Only erase and write requests name the place they work on; the callbacks of unchanged blocks
    // repeat the previous request's record.
    const bool repeat = callbacks_ > 1 && std::memcmp(&record, &previous_, sizeof record) == 0;
    previous_ = record;
    if (!repeat && (record.subFunction == kSubErase || record.subFunction == kSubWrite)) {
        if (record.subFunction == kSubErase) ++erases_;
        if (record.subFunction == kSubWrite) ++writes_;
        region_ = AreaName(record.flashOffset);
    }
    Show(Done(blockCount), false);
}

void UpdateProgress::Finish(uint32_t blockCount) {
    Show(Done(blockCount), true);
    if (interactive_) sink_("\n");
}

}  // namespace romflash
