#include "flash/block_writer.h"

#include <cstring>

#include "flash/flash_interface.h"
#include "flash/image_parsers.h"
#include "flash/module_state.h"
#include "flash/region_table.h"

namespace floq {
namespace {

constinit bool g_verificationFailed = false;

// The counter runs down from the validation total and never wraps below 0.
void CountDown() {
    if (FLOQ_block_count != 0) --FLOQ_block_count;
}

// One block of a range, in up to 21 passes. `skippable`: not the last block of its range, so a block
// that already holds the source is left as it is. `headerSkip`: bytes at the block's start that the
// verification leaves out.
void WriteBlock(uint32_t offset, const uint8_t* source, uint32_t n, bool skippable, uint64_t headerSkip) {
    const uint8_t* flash = FlashWindow() + offset;
    for (uint32_t pass = 1;; ++pass) {
        if (skippable && std::memcmp(source, flash, n) == 0) {
            CountDown();
            SegmentCallback();
            return;
        }
        FlashErase(offset, n);
        FlashWrite(offset, n, source);
        const bool verified = headerSkip >= n || std::memcmp(source + headerSkip, flash + headerSkip, n - headerSkip) == 0;
        if (verified) return;
        if (pass == kMaxWritePasses) {
            NoteVerificationFailure();
            return;
        }
        ++FLOQ_block_count;  // the block is written once more
    }
}

}  // namespace

uint32_t BlocksIn(uint32_t length) { return length / kBlockSize + (length % kBlockSize != 0); }

void CountBlocks(uint32_t length) { FLOQ_block_count += BlocksIn(length); }

void SkipBlocks(uint32_t length) {
    const uint32_t n = BlocksIn(length);
    if (FLOQ_block_count >= n) {
        for (uint32_t i = 0; i < n; ++i) {
            SegmentCallback();
            --FLOQ_block_count;
        }
    }
    SegmentCallback();
}

void WriteRange(uint32_t offset, const uint8_t* source, uint32_t length) {
    if (ValidationRun()) {
        CountBlocks(length);
        return;
    }
    const uint64_t headerSkip = VerificationHeaderSkip(Bytes(source, length));
    for (uint32_t done = 0; done < length;) {
        const uint32_t remaining = length - done;
        const uint32_t n = remaining < kBlockSize ? remaining : kBlockSize;
        WriteBlock(offset + done, source + done, n, remaining > kBlockSize, done == 0 ? headerSkip : 0);
        done += n;
    }
}

void WriteRegion(const FlashRegion& region, const uint8_t* imageBase) {
    if (ValidationRun()) {
        CountBlocks(region.size);
        return;
    }
    const uint8_t* source = imageBase + region.offset;
    if (std::memcmp(source, FlashWindow() + region.offset, region.size) == 0) SkipBlocks(region.size);
    else WriteRange(region.offset, source, region.size);
}

void ClearVerificationFailures() { g_verificationFailed = false; }
void NoteVerificationFailure() { g_verificationFailed = true; }
bool VerificationFailed() { return g_verificationFailed; }

}  // namespace floq
