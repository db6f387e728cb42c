/*
 * Drives updates of the simulated flash and gathers what happened from two sides: the simulator's
 * log of served requests, which Erases and Writes filter, and the steps appended at each segment
 * callback. UseImage has to come before CheckAndUpdate for a changed image to be the one flashed,
 * and Record before the calls it is to observe.
 */
#include "update_fixture.h"

#include <cstring>

namespace update_test {

const char* const kWrittenRegions[12] = {"FV_US_MAIN", "FV_BB",   "FV_FSP_S",     "FV_FSP_M",
                                         "FV_FSP_T",   "FV_BB_AFTER_MEMORY_WRAPPER", "FV_DATA",
                                         "FV_US_MR_ROM", "FV_MAIN", "FV_BACKUP", "NVRAM_BACKUP", "NVRAM"};

Area AreaOf(const char* name) {
    const sim::image::FlashArea* a = sim::image::FindArea(name);
    EXPECT_NE(a, nullptr) << name;
    return a ? Area{a->offset, a->size} : Area{0, 0};
}

// XOR with a nonzero mask makes each touched byte differ whatever it held; a second call on the
// same block restores it. 56 bytes change per block.
void ChangeBlock(std::vector<uint8_t>& image, uint32_t offset) {
    for (uint32_t i = 0x200; i < 0x1000; i += 64) image[offset + i] ^= 0xA5;
}

std::vector<StoreRecord> StoreRecords(const uint8_t* store) {
    std::vector<StoreRecord> records;
    // The span check below keeps at within 0x4000, so this unsigned subtraction cannot wrap.
    for (uint32_t at = 8; 0x4000 - at >= 8;) {
        uint32_t tag, length;
        std::memcpy(&tag, store + at, 4);
        std::memcpy(&length, store + at + 4, 4);
        if (tag == 0xFFFFFFFF) break;
        // Data is padded to 4 bytes: length 5 gives 8 + 8 = 16. In 32 bits a length of 0xFFFFFFFE
        // would wrap to a span of 8 and pass the check.
        const uint64_t span = 8 + ((uint64_t{length} + 3) & ~uint64_t{3});
        if (span > 0x4000 - at) break;
        records.push_back({tag, std::vector<uint8_t>(store + at + 8, store + at + 8 + length)});
        at += static_cast<uint32_t>(span);
    }
    return records;
}

}  // namespace update_test

using namespace update_test;

void FlashRun::SetUp() {
    UpdateModule::SetUp();
    CallerId() = 0x0100;
}

void FlashRun::TearDown() {
    // The listener captures this, so it must be gone before the fixture is.
    sim::Board::Instance().SetSegmentListener(nullptr);
    UpdateModule::TearDown();
}

uint32_t FlashRun::CheckAndUpdate(uint32_t flags) {
    const uint32_t r = Check(flags);
    EXPECT_EQ(r, 0u) << Message();
    return r != 0 ? r : Update(flags);
}

void FlashRun::UseImage(const std::vector<uint8_t>& image) { capsule_ = sim::image::BuildCapsule(image); }

std::vector<uint8_t> FlashRun::CapsuleImage() const {
    return std::vector<uint8_t>(capsule_.begin() + 0x1000, capsule_.begin() + 0x1000 + 0x02000000);
}

std::vector<SimFlashRequest> FlashRun::Served() {
    std::vector<SimFlashRequest> log(SimFlashRequestCount());
    for (uint32_t i = 0; i < log.size(); ++i) SimFlashRequestAt(i, &log[i]);
    return log;
}

void FlashRun::Record() {
    steps_.clear();
    uint32_t* blockCount = &BlockCount();
    sim::Board::Instance().SetSegmentListener([this, blockCount](uint32_t, const KesmoSegmentRecord& r) {
        uint8_t signature[4];
        SimFlashRead(kUsMainSignature, signature, 4);
        steps_.push_back({r.subFunction, r.flashOffset, r.byteCount, *blockCount, SimPortHistoryCount(0x80), SimFlashRequestCount(),
                          SimCmosRead(0x6E), std::memcmp(signature, "_FVH", 4) == 0, 0});
        // Fills the 0 that push_back left in the last field.
        std::memcpy(&steps_.back().signature, signature, 4);
    });
}

uint32_t FlashRun::Erases(uint32_t offset) {
    uint32_t n = 0;
    for (const auto& r : Served()) n += r.command == 0x22 && r.offset == offset;
    return n;
}

uint32_t FlashRun::Writes(uint32_t offset) {
    uint32_t n = 0;
    for (const auto& r : Served()) n += r.command == 0x23 && r.offset == offset;
    return n;
}
