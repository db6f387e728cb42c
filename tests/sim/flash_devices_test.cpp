// The simulated flash chip and the flash-related BIOS services on their own,
// driven through the driver interface as any caller would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include "flash/driver_calls.h"
#include "hw/kesmo.h"
#include "sim/flash/bios_image.h"
#include "sim/core/board.h"
#include "sim/control.h"
#include "sim/firmware/flash_buffers.h"
#include "sim/flash/flash_chip.h"

namespace {

namespace layout = sim::layout;

class FlashDevices : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }

    // A flash request through the BIOS's own buffers; returns the status byte.
    uint8_t Request(uint8_t sub, uint32_t offset, uint32_t count, const std::vector<uint8_t>& data = {}) {
        if (!data.empty()) {
            EXPECT_EQ(SimWritePhys(layout::kFlashDataBuffer, data.data(), uint32_t(data.size())), 0);
        }
        const uint32_t words[4] = {uint32_t(layout::kFlashDataBuffer), 0, offset, count};
        const uint8_t preset = 0xEE;
        EXPECT_EQ(SimWritePhys(layout::kFlashRequestBlock, words, 16), 0);
        EXPECT_EQ(SimWritePhys(layout::kFlashRequestBlock + 16, &preset, 1), 0);
        KesmoRegisterImage image{};
        image.word[1] = uint32_t(layout::kFlashRequestBlock);
        Smi(sub, image);
        uint8_t status = 0;
        EXPECT_EQ(SimReadPhys(layout::kFlashRequestBlock + 16, &status, 1), 0);
        return status;
    }
    void Smi(uint8_t command, const KesmoRegisterImage& image) {
        SetPortValReg(0xB2, command, 1, floq::RegisterArg(image));
    }
    std::vector<uint8_t> Chip(uint32_t offset, uint32_t length) {
        std::vector<uint8_t> b(length);
        EXPECT_EQ(SimFlashRead(offset, b.data(), length), 0);
        return b;
    }
};

TEST_F(FlashDevices, BoardStartsWithTheBuildersImage) {
    EXPECT_EQ(Chip(0, sim::image::kFlashSize), sim::image::BuildBiosImage());
    std::vector<uint8_t> window(16);
    ASSERT_EQ(SimReadPhys(0xFE000000 + 0x01FFF000, window.data(), 16), 0);
    EXPECT_EQ(std::memcmp(window.data(), sim::image::kIdentityAnchor, 16), 0) << "the chip shows in the window";
}

TEST_F(FlashDevices, EraseSetsWholeBlocksAndProgrammingOnlyClearsBits) {
    const uint32_t at = 0x01290000;
    const auto before = Chip(at, 0x2000);
    EXPECT_EQ(Request(0x20, 0, 0), 0);
    EXPECT_EQ(Request(0x22, at + 0x10, 0x20), 0) << "an erase inside a block erases the whole block";
    EXPECT_EQ(Chip(at, 0x1000), std::vector<uint8_t>(0x1000, 0xFF));
    EXPECT_EQ(Chip(at + 0x1000, 0x1000), std::vector<uint8_t>(before.begin() + 0x1000, before.end()));

    std::vector<uint8_t> a(0x100, 0xF0), b(0x100, 0x3C);
    EXPECT_EQ(Request(0x23, at, 0x100, a), 0);
    EXPECT_EQ(Request(0x23, at, 0x100, b), 0);
    EXPECT_EQ(Chip(at, 0x100), std::vector<uint8_t>(0x100, 0x30)) << "a write over unerased data shows";
    EXPECT_EQ(SimCounterValue(SimCounterByName("flash_erase")), 1u);
    EXPECT_EQ(SimCounterValue(SimCounterByName("flash_program")), 2u);

    EXPECT_EQ(Request(0x24, 0, 0), 0);
    EXPECT_EQ(Request(0x22, at, 0x1000), 3) << "write-protected again after the end request";
    EXPECT_EQ(Request(0x23, at, 0x100, a), 3);
    EXPECT_NE(Request(0x21, sim::image::kFlashSize - 0x10, 0x20), 0) << "a read past the part";
}

TEST_F(FlashDevices, EraseAndProgramCostTheirTime) {
    Request(0x20, 0, 0);
    const uint64_t t0 = SimVirtualTimeUs();
    Request(0x22, 0x01000000, 0x1000);
    const uint64_t t1 = SimVirtualTimeUs();
    Request(0x23, 0x01000000, 0x1000, std::vector<uint8_t>(0x1000, 0));
    const uint64_t t2 = SimVirtualTimeUs();
    EXPECT_GE(t1 - t0, 45000u);
    EXPECT_LT(t1 - t0, 45100u);
    EXPECT_GE(t2 - t1, 7500u);
    EXPECT_LT(t2 - t1, 7600u);
}

TEST_F(FlashDevices, WritesThroughTheWindowDoNotReachTheChip) {
    KesmoHandle h = 0;
    uint8_t* w = MapPhysToLin(0xFE000000, 0x02000000, &h);
    ASSERT_NE(w, nullptr);
    const uint8_t old = w[0x01290000];
    w[0x01290000] = static_cast<uint8_t>(~old);
    UnmapPhysicalMemory(h, w);
    EXPECT_EQ(Chip(0x01290000, 1)[0], old);
    EXPECT_EQ(SimFlashWindowDifferences(), 1u);
    Request(0x20, 0, 0);
    Request(0x24, 0, 0);
    EXPECT_EQ(SimFlashWindowDifferences(), 0u) << "the window shows the chip again";
}

TEST_F(FlashDevices, ContentsSurviveAStateFile) {
    // Named for this process: the tests of other builds may run at the same time.
    const std::string path = ::testing::TempDir() + "flash_state." + std::to_string(getpid()) + ".bin";
    const uint8_t marks[4] = {1, 2, 3, 4};
    ASSERT_EQ(SimFlashWrite(0x01064100, marks, 4), 0);
    SimCmosWrite(0x6E, 0x5A);
    ASSERT_EQ(SimSaveState(path.c_str()), 0);
    SimResetBoard();
    EXPECT_NE(Chip(0x01064100, 4), std::vector<uint8_t>(marks, marks + 4));
    ASSERT_EQ(SimLoadState(path.c_str()), 0);
    EXPECT_EQ(Chip(0x01064100, 4), std::vector<uint8_t>(marks, marks + 4));
    EXPECT_EQ(SimCmosRead(0x6E), 0x5A);
    uint8_t window[4];
    ASSERT_EQ(SimReadPhys(0xFE000000 + 0x01064100, window, 4), 0);
    EXPECT_EQ(std::memcmp(window, marks, 4), 0);
    std::remove(path.c_str());
}

TEST_F(FlashDevices, PowerCutStopsTheChipAndTheCmos) {
    Request(0x20, 0, 0);
    sim::Board::Instance().Faults().Arm(sim::FaultKind::PowerCut, 1, 1);
    EXPECT_EQ(Request(0x22, 0x01000000, 0x1000), 0);
    EXPECT_EQ(Request(0x22, 0x01001000, 0x1000), 0xEE) << "nothing answers after the cut";
    EXPECT_EQ(Request(0x21, 0x01001000, 0x10), 0xEE);
    SetPortVal(0x70, 0x6E, 1);
    SetPortVal(0x71, 0x5A, 1);
    EXPECT_EQ(SimCmosRead(0x6E), 0);
    EXPECT_EQ(SimCounterValue(SimCounterByName("flash_erase")), 1u);
}

TEST_F(FlashDevices, LyingWritesAndFlippedReadsComeFromTheFaultLayer) {
    const uint32_t at = 0x01290000;
    Request(0x20, 0, 0);
    Request(0x22, at, 0x1000);
    sim::Board::Instance().Faults().Arm(sim::FaultKind::FlashPartialWrite, 0, 1);
    EXPECT_EQ(Request(0x23, at, 0x1000, std::vector<uint8_t>(0x1000, 0)), 0) << "reports success";
    const auto chip = Chip(at, 0x1000);
    EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x800), std::vector<uint8_t>(0x800, 0));
    EXPECT_EQ(std::vector<uint8_t>(chip.begin() + 0x800, chip.end()), std::vector<uint8_t>(0x800, 0xFF));

    sim::Board::Instance().Faults().Arm(sim::FaultKind::FlashReadBitFlip, 0, 1);
    EXPECT_EQ(Request(0x21, at, 0x1000), 0);
    std::vector<uint8_t> read(0x1000);
    ASSERT_EQ(SimReadPhys(layout::kFlashDataBuffer, read.data(), 0x1000), 0);
    uint32_t differing = 0;
    for (uint32_t i = 0; i < 0x1000; ++i) differing += read[i] != chip[i];
    EXPECT_EQ(differing, 1u);
    EXPECT_EQ(Chip(at, 0x1000), chip) << "the chip itself is unchanged";
    EXPECT_EQ(SimCounterValue(SimCounterByName("fault_injected")), 2u);
}

TEST_F(FlashDevices, PortsKeepWhatWasWritten) {
    for (uint8_t v : {0xF0, 0xCC, 0xFF}) SetPortVal(0x80, v, 1);
    SetPortVal(0xE0, 0x21, 1);
    EXPECT_EQ(SimPortHistoryCount(0x80), 3u);
    EXPECT_EQ(SimPortHistoryAt(0x80, 1), 0xCC);
    EXPECT_EQ(SimPortHistoryAt(0x80, 3), -1);
    EXPECT_EQ(SimPortHistoryAt(0xE0, 0), 0x21);
    SetPortVal(0x70, 0x78, 1);
    SetPortVal(0x71, 0x42, 1);
    uint32_t v = 0;
    GetPortVal(0x71, &v, 1);
    EXPECT_EQ(v, 0x42u);
    EXPECT_EQ(SimCmosRead(0x78), 0x42);
}

class SecureFlashJudge : public FlashDevices {
protected:
    // Loads the capsule in pieces through the BIOS's chunk buffer; true when every piece was accepted.
    bool Load(const std::vector<uint8_t>& capsule) {
        for (uint32_t off = 0; off < sim::image::kCapsuleImageSize; off += 0x10000) {
            const uint32_t n = std::min<uint32_t>(0x10000, sim::image::kCapsuleImageSize - off);
            EXPECT_EQ(SimWritePhys(layout::kCapsuleChunkBuffer, capsule.data() + off, n), 0);
            uint8_t q[17] = {};
            const uint64_t chunk = layout::kCapsuleChunkBuffer;
            std::memcpy(q, &chunk, 8);
            std::memcpy(q + 8, &off, 4);
            std::memcpy(q + 12, &n, 4);
            q[16] = 1;
            EXPECT_EQ(SimWritePhys(layout::kCapsuleLoadRequest, q, 17), 0);
            KesmoRegisterImage image{};
            image.word[1] = uint32_t(layout::kCapsuleLoadRequest);
            Smi(0x1D, image);
            EXPECT_EQ(SimReadPhys(layout::kCapsuleLoadRequest + 16, q + 16, 1), 0);
            if (q[16] != 0) return false;
        }
        return true;
    }
    bool Verify(uint8_t policy, uint32_t size = sim::image::kCapsuleImageSize) {
        uint8_t q[34] = {};
        const uint32_t kind = 7;
        q[0] = policy;
        std::memcpy(q + 1, &kind, 4);
        std::memcpy(q + 21, &size, 4);
        q[29] = 0xEE;
        EXPECT_EQ(SimWritePhys(layout::kVerifyRequest, q, sizeof q), 0);
        KesmoRegisterImage image{};
        image.word[1] = uint32_t(layout::kVerifyRequest);
        Smi(0x1F, image);
        EXPECT_EQ(SimReadPhys(layout::kVerifyRequest + 29, q + 29, 1), 0);
        return q[29] == 0;
    }
};

TEST_F(SecureFlashJudge, PoliciesAndSignatures) {
    const auto image = sim::image::BuildBiosImage();
    ASSERT_TRUE(Load(sim::image::BuildCapsule(image)));
    EXPECT_TRUE(Verify(2));
    EXPECT_TRUE(Verify(4));
    EXPECT_FALSE(Verify(3)) << "unknown policy";
    EXPECT_FALSE(Verify(2, 0x02000000)) << "size other than the capsule's";

    sim::image::CapsuleOptions otherBoard;
    otherBoard.signedFor = "Q9999";
    ASSERT_TRUE(Load(sim::image::BuildCapsule(image, otherBoard)));
    EXPECT_FALSE(Verify(2)) << "policy 2 wants a capsule signed for this board";
    EXPECT_TRUE(Verify(4)) << "a forced update checks the signature only";

    sim::image::CapsuleOptions tampered;
    tampered.badSignature = true;
    ASSERT_TRUE(Load(sim::image::BuildCapsule(image, tampered)));
    EXPECT_FALSE(Verify(4));

    // Of the record store only the SICF record is signed: updaters merge the rest from the flash.
    auto merged = sim::image::BuildCapsule(image);
    merged[0x1000 + sim::image::kRecordStoreOffset + 0x100] ^= 0xFF;
    ASSERT_TRUE(Load(merged));
    EXPECT_TRUE(Verify(2));
    auto sicf = merged;
    sicf[0x1000 + sim::image::kRecordStoreOffset + 8 + 20 + 8] ^= 0xFF;  // BOOT, then SICF's data
    ASSERT_TRUE(Load(sicf));
    EXPECT_FALSE(Verify(4));
    merged[0x1000 + sim::image::kRecordStoreOffset - 1] ^= 0xFF;
    ASSERT_TRUE(Load(merged));
    EXPECT_FALSE(Verify(2));

    // A capsule signed as earlier builds signed (another magic, a 64-bit digest) is refused.
    auto earlier = sim::image::BuildCapsule(image);
    const uint32_t magic = sim::image::kEarlierSignatureMagic;
    std::memcpy(earlier.data() + sim::image::kSignatureBlockOffset, &magic, 4);
    ASSERT_TRUE(Load(earlier));
    EXPECT_FALSE(Verify(4));
}

TEST_F(SecureFlashJudge, RefusalsOnDemand) {
    SimSecureFlashRefuse(1, 1);
    EXPECT_FALSE(Load(sim::image::BuildCapsule(sim::image::BuildBiosImage())));
    SimSecureFlashRefuse(1, 0);
    ASSERT_TRUE(Load(sim::image::BuildCapsule(sim::image::BuildBiosImage())));
    SimSecureFlashRefuse(2, 1);
    EXPECT_FALSE(Verify(2));
    SimSecureFlashRefuse(2, 0);
    EXPECT_TRUE(Verify(2));
}

}  // namespace
