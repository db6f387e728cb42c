// Flash runs of the real module: a caller that writes (0x0100), images made
// from the board's own with chosen blocks changed, and a recorder of what the
// module did at each segment callback (which precedes every erase and write
// request, and marks every block skipped).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace update_test {

struct Area {
    uint32_t offset, size;
    uint32_t End() const { return offset + size; }
    uint32_t LastBlock() const { return End() - 0x1000; }
};
Area AreaOf(const char* name);
inline constexpr Area kRecordStore{0x01064000, 0x4000};
inline constexpr uint32_t kUsMainSignature = 0x01290000 + 40;
inline constexpr uint8_t kFtmGuid[16] = {0x1C, 0x59, 0x34, 0x40, 0xEA, 0x48, 0xDC, 0x4C,
                                         0x86, 0x4F, 0xE7, 0xCB, 0x61, 0xCF, 0xD0, 0xF2};

// The regions a full update writes, in the order it writes them.
extern const char* const kWrittenRegions[12];

// Changes every 64th byte of the block from +0x200 on (past any firmware-volume header).
void ChangeBlock(std::vector<uint8_t>& image, uint32_t offset);

struct Step {
    uint8_t subFunction;
    uint32_t offset, count;
    uint32_t blockCount;   // FLOQ_block_count as the callback came
    uint32_t postCodes;    // POST codes written so far
    uint32_t served;       // flash requests the BIOS served so far
    uint8_t sequenceMark;  // CMOS 0x6E
    bool usMainSigned;     // "_FVH" in the flash at FV_US_MAIN + 40
    uint32_t signature;    // the four bytes there
};

// Tags of a record store's records in order (the header's 8 bytes first), and their data.
struct StoreRecord {
    uint32_t tag;
    std::vector<uint8_t> data;
};
std::vector<StoreRecord> StoreRecords(const uint8_t* store);

}  // namespace update_test

class FlashRun : public UpdateModule {
protected:
    void SetUp() override;
    void TearDown() override;

    uint32_t CheckAndUpdate(uint32_t flags = 0);
    void UseImage(const std::vector<uint8_t>& image);
    // The ROM image as the capsule buffer holds it now.
    std::vector<uint8_t> CapsuleImage() const;
    // Records every segment callback of the calls that follow.
    void Record();

    // The flash requests the BIOS served, in order; the erase and write requests at one offset.
    static std::vector<SimFlashRequest> Served();
    static uint32_t Erases(uint32_t offset);
    static uint32_t Writes(uint32_t offset);

    std::vector<update_test::Step> steps_;
};
