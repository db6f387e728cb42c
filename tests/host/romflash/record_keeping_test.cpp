// The board's records across updates that a fault cuts off: an update with a
// fault at every position the fault can take, then a plain update, must leave
// the record store (and the BSA_ data, and FV_BACKUP) exactly as one clean
// update leaves them. Each run is what `romflash update` does: the kept copy,
// the module's validation and flash runs, on the board as the last run left it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/romflash/make_capsule.h"
#include "host/romflash/record_backup.h"
#include "host/romflash/update_module.h"
#include "sim/control.h"
#include "sim/core/faults.h"

namespace {

namespace fs = std::filesystem;
using romflash::kStoreOffset;
using romflash::kStoreSize;

constexpr uint32_t kFvBackup = 0x01060000, kFvBackupSize = 0x10000;
constexpr uint32_t kAlways = 0xFFFFFFFF;
#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers a run costs about ten times as much: every 16th position, and every position
// whose request is one of the record store's.
constexpr uint32_t kStride = 16;
#else
constexpr uint32_t kStride = 1;
#endif

std::vector<uint8_t> Chip(uint32_t offset, uint32_t length) {
    std::vector<uint8_t> out(length);
    EXPECT_EQ(SimFlashRead(offset, out.data(), length), 0);
    return out;
}

struct Outcome {
    uint32_t code = ~0u;
    std::vector<std::string> notes;
};

// One `romflash update` of `file`, read into `capsule` (which the module and the kept copy rewrite).
Outcome UpdateAsRomflash(const std::vector<uint8_t>& file, std::vector<uint8_t>& capsule, const std::string& backupPath,
                         bool boardIsNew, uint32_t flags) {
    Outcome o;
    capsule.assign(file.begin(), file.end());
    romflash::UpdateModule m;
    if (!m.Load()) {
        ADD_FAILURE() << m.Error();
        return o;
    }
    romflash::RecordBackup backup(backupPath, boardIsNew);
    std::string error;
    if (backup.BeforeUpdate(capsule, flags, error)) {
        m.SetCallerId(0x0100);
        o.code = m.checkImage(capsule.data(), 0, flags);
        if (o.code == 0) o.code = m.updateFirmware(capsule.data(), 0, flags);
        backup.AfterUpdate(o.code);
        if (!backup.Commit(error)) ADD_FAILURE() << error;
    } else {
        ADD_FAILURE() << error;
    }
    o.notes = backup.TakeNotes();
    m.Unload();
    return o;
}

struct Board {
    std::vector<uint8_t> store, bsa, fvBackup;
};
Board Keepsakes() {
    romflash::Keepsakes k;
    EXPECT_TRUE(romflash::ReadKeepsakes(k));
    return {k.store, k.bsaData, Chip(kFvBackup, kFvBackupSize)};
}

struct Plan {
    const char* name;
    sim::FaultKind kind;
    uint32_t count;
};
const Plan kPlans[] = {
    {"power_cut", sim::FaultKind::PowerCut, 1},
    {"write_failure_21", sim::FaultKind::FlashWriteFailure, 21},
    {"write_failure_always", sim::FaultKind::FlashWriteFailure, kAlways},
    {"erase_failure_21", sim::FaultKind::FlashEraseFailure, 21},
    {"erase_failure_always", sim::FaultKind::FlashEraseFailure, kAlways},
};

class CutUpdate : public ::testing::TestWithParam<std::tuple<uint32_t, Plan>> {
protected:
    void SetUp() override {
        dir_ = std::string(ROMFLASH_WORK_DIR) + "/record-keeping-" + std::to_string(getpid());
        fs::create_directories(dir_);
        backup_ = dir_ + "/board.state.backup";
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }
    // The default board as it leaves the factory: its flash, variables and CMOS loaded again over the
    // board the last run left (quicker than building the board and its image afresh).
    void FreshBoard() {
        if (factory_.empty()) {
            ASSERT_EQ(SimSelectBoard("k900b"), 0);
            uint32_t size = 0;
            const uint8_t* bytes = SimStateBytes(&size);
            factory_.assign(bytes, bytes + size);
        } else {
            char reason[200];
            ASSERT_EQ(SimLoadStateBytes(factory_.data(), static_cast<uint32_t>(factory_.size()), reason, sizeof reason), 0)
                << reason;
        }
        fs::remove(backup_);
    }
    Outcome Update(bool boardIsNew) { return UpdateAsRomflash(file_, capsule_, backup_, boardIsNew, flags_); }

    std::string dir_, backup_;
    std::vector<uint8_t> factory_, file_, capsule_;
    uint32_t flags_ = 0;
};

TEST_P(CutUpdate, ThenAPlainUpdateLeavesTheRecordsOfACleanOne) {
    const auto [blocks, plan] = GetParam();
    const uint32_t kind = static_cast<uint32_t>(plan.kind);
    ASSERT_NO_FATAL_FAILURE(FreshBoard());
    romflash::CapsuleRecipe recipe;
    recipe.changedBlocks = blocks;
    const romflash::MadeCapsule made = romflash::MakeCapsule(Chip(0, SimFlashSize()), recipe);
    ASSERT_TRUE(made.error.empty()) << made.error;
    file_ = made.capsule;
    const Board before = Keepsakes();

    // A clean update: what every cut one must end in, and the chances the fault has in it.
    const uint64_t checksBefore = SimFaultChecksMade(kind);
    const uint32_t requestsBefore = SimFlashRequestCount();
    ASSERT_EQ(Update(true).code, 0u);
    const uint32_t chances = static_cast<uint32_t>(SimFaultChecksMade(kind) - checksBefore);
    // The chances of the store's requests: every served request is a power-cut chance, every erase
    // or write request one of its kind.
    std::set<uint32_t> storeChances;
    for (uint32_t i = requestsBefore, chance = 0; i < SimFlashRequestCount(); ++i) {
        SimFlashRequest q{};
        ASSERT_EQ(SimFlashRequestAt(i, &q), 0);
        const bool counts = plan.kind == sim::FaultKind::PowerCut ||
                            q.command == (plan.kind == sim::FaultKind::FlashEraseFailure ? 0x22 : 0x23);
        if (!counts) continue;
        if (q.command != 0x20 && q.command != 0x24 && q.offset >= kStoreOffset && q.offset < kStoreOffset + kStoreSize)
            storeChances.insert(chance);
        ++chance;
    }
    ASSERT_FALSE(storeChances.empty());
    const Board clean = Keepsakes();
    ASSERT_GT(chances, 0u);
    ASSERT_EQ(romflash::BoardRecordCount(clean.store.data()), 2u) << "the board's BOOT and OEMD records";
    ASSERT_EQ(clean.bsa, before.bsa) << "the update keeps the board's BSA_ data";

    uint32_t damaged = 0, putBack = 0, run = 0;
    for (uint32_t at = 0; at < chances; ++at) {
        if (at % kStride != 0 && storeChances.count(at) == 0) continue;
        ++run;
        SCOPED_TRACE(::testing::Message() << plan.name << " at chance " << at << " of " << chances << ", "
                                          << blocks << " changed blocks");
        ASSERT_NO_FATAL_FAILURE(FreshBoard());
        SimArmFault(kind, at, plan.count);
        const Outcome cut = Update(true);
        SimClearFaults();
        const Board left = Keepsakes();
        // The board comes up again where the power went; otherwise the next run takes the state as
        // this one left it, as the next process would.
        if (plan.kind == sim::FaultKind::PowerCut) SimPowerCycle();
        const bool lost = !romflash::SameBoardRecords(left.store.data(), before.store.data());
        damaged += lost;

        Outcome next = Update(false);
        if (next.code == 0x80000010) {
            // The cut came after the erase of FV_BB's last block, the boot identity block: romflash then
            // says to update with UPD_SKIP_BOARD_CHECK, and so does the person.
            flags_ = 0x8;
            next = Update(false);
            flags_ = 0;
        }
        ASSERT_EQ(next.code, 0u) << "after a cut that returned " << std::hex << cut.code;
        const Board after = Keepsakes();
        ASSERT_EQ(after.store, clean.store);
        ASSERT_EQ(after.bsa, clean.bsa);
        ASSERT_EQ(after.fvBackup, clean.fvBackup);
        const bool restored = next.notes.size() == 2 && next.notes[1].find("are back") != std::string::npos;
        EXPECT_EQ(restored, lost) << (next.notes.empty() ? "no note" : next.notes[0]);
        putBack += restored;
    }
    std::printf("%s, %u changed blocks: %u chances (%u of them run), the store lost records %u times, put back %u "
                "times\n",
                plan.name, blocks, chances, run, damaged, putBack);
}

INSTANTIATE_TEST_SUITE_P(Every, CutUpdate, ::testing::Combine(::testing::Values(0u, 1u, 20u, 100u), ::testing::ValuesIn(kPlans)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name) + "_" +
                                    std::to_string(std::get<0>(info.param)) + "_blocks";
                         });

}  // namespace
