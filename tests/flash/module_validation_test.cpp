// Validation runs of the real module: board checks, capsule checks, the
// capsule load and verification, and the block count of the counting walk.
#include <cstring>

#include "module_fixture.h"
#include "sim/chipset/memory_map.h"

namespace {

constexpr uint32_t kIdentityBlock = 0x01FFF020;  // where the board image keeps "$BOOTEFI$"
constexpr uint32_t kRecordStore = 0x01064000;
constexpr uint32_t kFvMain = 0x012D0000;

// Runs the tests with caller id 0x0100. The id is written after the base SetUp, and tests that
// reload the module set it again each time.
class Validation : public UpdateModule {
protected:
    void SetUp() override {
        UpdateModule::SetUp();
        CallerId() = 0x0100;
    }
};

TEST_F(Validation, LoadsTheCapsuleVerifiesItAndCountsTheBlocks) {
    // Nonzero values, so the zeros read later show that the run cleared both bytes.
    SimCmosWrite(0x6E, 0x11);
    SimCmosWrite(0x78, 0x22);
    ASSERT_EQ(Check(), 0u) << Message();
    EXPECT_EQ(Message(), "Image validation sucessfully completed. ");
    EXPECT_EQ(BlockCount(), 4053u);

    const auto s = SecureStats();
    EXPECT_EQ(s.capabilityQueries, 1u);
    EXPECT_EQ(s.piecesLoaded, 0x201u) << "0x02001000 bytes in 64 KiB pieces";
    EXPECT_EQ(s.bytesLoaded, 0x02001000u);
    EXPECT_EQ(s.verifications, 1u);
    EXPECT_EQ(s.verificationsAccepted, 1u);
    EXPECT_EQ(s.lastPolicy, 2u);
    EXPECT_EQ(s.lastVerifySize, 0x02001000u);
    EXPECT_EQ(Counter(sim::Counter::Smi), 1u + 0x201u + 1u) << "capability, pieces, verification; no flash request";

    EXPECT_EQ(History(0x80), (std::vector<uint8_t>{0xF0, 0xFE, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF8, 0xE1, 0xFA,
                                                    0xFB, 0xFC, 0xFF}));
    EXPECT_TRUE(History(0xE0).empty());
    EXPECT_EQ(SimCmosRead(0x6E), 0);
    EXPECT_EQ(SimCmosRead(0x78), 0);
    EXPECT_EQ(Counter(sim::Counter::FlashErase) + Counter(sim::Counter::FlashProgram), 0u);
    EXPECT_EQ(Flash(0, 0x02000000), BoardImage()) << "a validation run leaves the flash untouched";
    EXPECT_EQ(SimSegmentCallbackCount(), 0u);
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(Validation, RecordStoreIsPreparedInTheCapsuleAndStaysPreparedOnASecondRun) {
    ASSERT_EQ(Check(), 0u);
    // The board's store is BOOT, SICF, OEMD: the prepared one keeps the flash's records in their order and
    // puts the image's SICF record last.
    const uint8_t* store = capsule_.data() + 0x1000 + kRecordStore;
    // The flash's order is BOOT, SICF, OEMD. Taking out its SICF moves OEMD up to 8 + 20 = 28, and
    // the image's SICF follows at 28 + 44 = 72 and ends at 100.
    const auto flash = Flash(kRecordStore, 0x4000);
    EXPECT_EQ(std::memcmp(store, flash.data(), 8), 0) << "the flash's header";
    EXPECT_EQ(std::memcmp(store + 8, "BOOT", 4), 0);
    EXPECT_EQ(std::memcmp(store + 8 + 20, "OEMD", 4), 0);
    EXPECT_EQ(std::memcmp(store + 8 + 20 + 44, "SICF", 4), 0);
    EXPECT_TRUE(std::all_of(store + 8 + 20 + 44 + 28, store + 0x4000, [](uint8_t b) { return b == 0xFF; }));
    const std::vector<uint8_t> once(store, store + 0x4000);
    // The second run reads a capsule whose store is already merged. Its SICF record is still the
    // image's, so merging again gives the same bytes.
    ASSERT_EQ(Check(), 0u);
    EXPECT_EQ(std::vector<uint8_t>(store, store + 0x4000), once);
    EXPECT_EQ(BlockCount(), 4053u) << "the image check starts its count at 0";
}

TEST_F(Validation, BlockCountsByFlags) {
    sim::image::ImageOptions noSicf = sim::image::DefaultImage();
    noSicf.withSicf = false;
    const struct {
        const char* what;
        bool sicf;
        uint32_t flags;
        // Sums of the selected regions in 0x1000-byte blocks: the record store is 4, each NVRAM
        // region 48, FV_US_MAIN 64 and one more. FV_BACKUP has 16 and takes the store's place:
        // 4053 - 4 + 16 = 4065. Without a SICF record the store drops out, which leaves 4053 - 4 =
        // 4049.
        uint32_t blocks;
    } cases[] = {
        {"everything, with SICF", true, 0, 4053},
        {"everything, no SICF record", false, 0, 4049},
        {"partial: record store only", true, 0x100, 4},
        {"partial with NVRAM", true, 0x100 | 0x800, 4 + 48 + 48},
        {"partial replacing FV_US_MAIN", true, 0x100 | 0x1000, 64 + 4 + 1},
        {"FV_BACKUP instead of the store", true, 0x400, 4053 - 4 + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sicf) capsule_ = BoardCapsule();
        else UseCapsule(noSicf);
        ASSERT_EQ(Check(c.flags), 0u) << Message();
        EXPECT_EQ(BlockCount(), c.blocks);
    }
    // Module and board are kept across the cases, so this is the sum over all the runs, and just
    // the case with 0x800 contributes to it.
    SimFlashServiceStats s = ServiceStats();
    EXPECT_EQ(s.clearNv, 1u) << "ClearNV goes out in a validation run too";
}

TEST_F(Validation, RecordStoreWithoutSicfIsLeftAlone) {
    sim::image::ImageOptions noSicf = sim::image::DefaultImage();
    noSicf.withSicf = false;
    UseCapsule(noSicf);
    // A copy of the whole capsule: with no SICF record to take, the module must not alter a single
    // byte, header included.
    const auto before = capsule_;
    ASSERT_EQ(Check(), 0u);
    EXPECT_EQ(capsule_, before);
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(Validation, BoardChecksRefuseInOrderAndLeaveTheMessage) {
    const struct {
        const char* what;
        uint32_t offset;
        const char* bytes;
        // The length decides whether the terminator is written too. The model's 18 characters and
        // terminator make 19, so the field reads as one character longer; the project code gets
        // its 5 bytes alone. Offset 111 comes right after those 5 at 106, and a change there is
        // accepted, so that check compares only the leading characters.
        uint32_t length;
        uint32_t flags;
        uint32_t code;
    } cases[] = {
        {"project code followed by other characters", kIdentityBlock + 111, "ZZ", 2, 0, 0},
        {"model with one more character", kIdentityBlock + 14, "VELDOR-K900-B-NETX", 19, 0, 0x80000002},
        {"customer", kIdentityBlock + 74, "ACME", 5, 0, 0x80000004},
        {"format byte", kIdentityBlock + 11, "\x02", 1, 0, 0x80000005},
        {"project code", kIdentityBlock + 106, "Q7000", 5, 0, 0x80000001},
        {"skipped with UPD_SKIP_BOARD_CHECK", kIdentityBlock + 106, "Q7000", 5, 0x8, 0},
        {"no anchor", 0x01FFF000, "\0", 1, 0, 0x80000010},
        // The block is read only for the checks the flag skips: a flash that lost it stays updatable.
        {"no anchor, board checks skipped", 0x01FFF000, "\0", 1, 0x8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        capsule_ = BoardCapsule();
        // The patch of the case before is gone with the fresh board, so each refusal has one
        // cause.
        ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
        CallerId() = 0x0100;
        PatchFlash(c.offset, c.bytes, c.length);
        // A marker text: a refused board check returns its code and leaves the message as it was.
        SetMessage("before");
        EXPECT_EQ(Check(c.flags), c.code);
        if (c.code != 0) {
            EXPECT_EQ(Message(), "before");
            EXPECT_EQ(Counter(sim::Counter::Smi), 0u) << "refused before the flash interface opens";
            EXPECT_EQ(SimOpenMappingCount(), 0u);
        }
    }
}

TEST_F(Validation, BoardChecksFollowTheHighestAnchor) {
    // A second anchor higher in the window leads to a block of another board.
    const uint32_t higher = 0x01FFF800;
    // Repeats the layout of the board's own pair: an anchor and the identity block 0x20 behind it,
    // like 0x01FFF000 and 0x01FFF020. The lower pair stays intact and would pass, so the model
    // code 0x80000002 can only come from the higher one.
    std::vector<uint8_t> area(0x100, 0);
    std::memcpy(area.data(), sim::image::kIdentityAnchor, 16);
    std::vector<uint8_t> image = BoardImage();
    sim::image::ImageOptions other = sim::image::DefaultImage();
    other.model = "OTHER-BOARD";
    sim::image::WriteBootIdentityBlock(image, higher + 0x20, other);
    std::memcpy(area.data() + 0x20, image.data() + higher + 0x20, 157);
    PatchFlash(higher, area.data(), area.size());
    EXPECT_EQ(Check(), 0x80000002u);
}

TEST_F(Validation, PartialUpdateNeedsTheRegionSignatures) {
    // The volume signature is at offset 40 of the header, so these zeros leave FV_MAIN without
    // one.
    PatchFlash(kFvMain + 40, "\0\0\0\0", 4);
    SetMessage("before");
    EXPECT_EQ(Check(0x100), 0x80000009u);
    EXPECT_EQ(Message(), "before");
    EXPECT_EQ(Counter(sim::Counter::Smi), 0u);
    EXPECT_EQ(SimOpenMappingCount(), 0u);
    EXPECT_EQ(Check(0x100 | 0x2000), 0u) << "UPD_SKIP_FV_CHECK";
    EXPECT_EQ(Check(0), 0u) << "a full update does not look";
}

TEST_F(Validation, CapsuleHeaderIsCheckedBeforeAnythingIsLoaded) {
    using sim::image::CapsuleOptions;
    const char* fileFormat = "The file format is not correct. Ensure that the filename extension is .CAP.";
    const char* secureLoad = "Failed to securely load BIOS.";
    struct Case {
        const char* what;
        CapsuleOptions options;
        uint32_t code;
        const char* message;
    };
    std::vector<Case> cases(5);
    cases[0] = {"bad GUID", {}, 0x80001000, fileFormat};
    cases[0].options.badGuid = true;
    cases[1] = {"header size 0x800 before the image size", {}, 0x80001000, fileFormat};
    cases[1].options.headerSize = 0x800;
    // The image size is wrong here as well. The result is 0x80001000 and not the 0x80001001 of the
    // next case, so the header size is judged first.
    cases[1].options.imageSize = 0x02000000;
    cases[2] = {"image size 0x02000000", {}, 0x80001001, secureLoad};
    cases[2].options.imageSize = 0x02000000;
    cases[3] = {"ROM image offset 0x800", {}, 0x80001000, fileFormat};
    // 0x800 and, in the next case, 0x2000 lie on either side of the 0x1000 at which the image
    // starts, so both a smaller and a larger offset are refused.
    cases[3].options.romOffset = 0x800;
    cases[4] = {"ROM image offset 0x2000", {}, 0x80001000, fileFormat};
    cases[4].options.romOffset = 0x2000;
    const auto image = BoardImage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        capsule_ = sim::image::BuildCapsule(image, c.options);
        EXPECT_EQ(Check(), c.code);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(SecureStats().bytesLoaded, 0u);
        ExpectOnlySecureFlashBuffersHeld();
    }
    EXPECT_EQ(check_(nullptr, 0, 0), 0x80001000u);
    EXPECT_EQ(Message(), fileFormat);
}

TEST_F(Validation, SecureFlashRefusals) {
    SimSecureFlashRefuse(1, 1);
    EXPECT_EQ(Check(), 0x80001001u);
    EXPECT_EQ(Message(), "Failed to securely load BIOS.");
    // Switched off again before the next stage is tested: a load that is still refused would end
    // the run before the verification.
    SimSecureFlashRefuse(1, 0);

    SimSecureFlashRefuse(2, 1);
    EXPECT_EQ(Check(), 0x80001002u);
    EXPECT_EQ(Message(), "Security verification failed.");
    SimSecureFlashRefuse(2, 0);

    sim::image::CapsuleOptions unsigned_;
    // The header is in order, so the load goes through and the refusal comes from the
    // verification.
    unsigned_.badSignature = true;
    capsule_ = sim::image::BuildCapsule(BoardImage(), unsigned_);
    EXPECT_EQ(Check(), 0x80001002u) << "the BIOS judges the contents";
    capsule_ = BoardCapsule();
    EXPECT_EQ(Check(), 0u);
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(Validation, RequestsNoHandlerServedAreNotTakenAsAccepted) {
    // A BIOS whose verification handler returns without touching the request.
    sim::Board::Instance().Smi().Register(0x1F, [](uint8_t, const KesmoRegisterImage&) {});
    // The verification handler is replaced first. Once the load handler does nothing either, the
    // run ends earlier and the code becomes 0x80001001.
    EXPECT_EQ(Check(), 0x80001002u);
    EXPECT_EQ(Message(), "Security verification failed.");
    sim::Board::Instance().Smi().Register(0x1D, [](uint8_t, const KesmoRegisterImage&) {});
    EXPECT_EQ(Check(), 0x80001001u);
    EXPECT_EQ(Message(), "Failed to securely load BIOS.");
}

TEST_F(Validation, UnavailableSecureFlashIsRememberedForTheModulesLife) {
    SimSecureFlashRefuse(0, 1);
    EXPECT_EQ(Check(), 0x80001002u);
    EXPECT_EQ(Message(), "Image integrity check failed.");
    SimSecureFlashRefuse(0, 0);
    // The refusal is lifted, but the module keeps its first answer, for flash runs too. Three
    // calls therefore make one query.
    EXPECT_EQ(Check(), 0x80001002u);
    EXPECT_EQ(Update(), 0x80001002u);
    EXPECT_EQ(SecureStats().capabilityQueries, 1u) << "asked once";
    EXPECT_EQ(SecureStats().bytesLoaded, 0u);

    Unload();
    Load();
    CallerId() = 0x0100;
    EXPECT_EQ(Check(), 0u) << "a fresh load asks again";
}

TEST_F(Validation, FlashRunVerifiesByCallerAndWritesOnlyWhereTheTableSays) {
    const struct {
        uint32_t id;
        uint32_t flags;
        // Number of verifications in the validation run. Where it is 0 the capsule is verified for
        // the first time in the flash run, which adds one verification in every row.
        uint32_t validationVerifies;
        // Policy of the flash run: 4 for all rows with flag 0x10 and for 0x0300, otherwise 2. Flag
        // 0x10 also makes every caller in the table write; without it only 0x0105 does.
        uint8_t flashPolicy;
        bool writes;
    } cases[] = {
        {0x0101, 0, 0, 2, false}, {0x0200, 0, 0, 2, false}, {0x0300, 0, 0, 4, false},
        {0x2101, 0, 0, 2, false}, {0x0105, 0, 1, 2, true},  {0x0101, 0x10, 1, 4, true},
        {0x0200, 0x10, 1, 4, true}, {0x0300, 0x10, 1, 4, true}, {0x0105, 0x10, 1, 4, true},
        {0x2101, 0x10, 1, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "caller " << c.id << " flags " << c.flags);
        capsule_ = BoardCapsule();
        ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
        CallerId() = c.id;
        ASSERT_EQ(Check(c.flags), 0u) << Message();
        EXPECT_EQ(SecureStats().verifications, c.validationVerifies);
        // Noted between the runs, so the pieces loaded by Check are not counted against Update.
        const uint32_t loaded = SecureStats().piecesLoaded;
        const uint32_t r = Update(c.flags);
        EXPECT_EQ(SecureStats().verifications, c.validationVerifies + 1);
        EXPECT_EQ(SecureStats().lastPolicy, c.flashPolicy);
        EXPECT_EQ(SecureStats().piecesLoaded, loaded) << "a flash run does not load";
        EXPECT_EQ(r, 0u) << Message();
        if (!c.writes) {
            // The capsule verified and nothing is to be written: a success, not the validation's first text.
            EXPECT_EQ(Message(), "Image validation sucessfully completed. ");
            EXPECT_EQ(ServiceStats().begins + ServiceStats().erases + ServiceStats().writes, 0u);
            EXPECT_EQ(Flash(0, 0x02000000), BoardImage());
        } else {
            EXPECT_EQ(Message(), "BIOS update successfully completed. ");
            EXPECT_EQ(ServiceStats().begins, 1u);
            EXPECT_EQ(ServiceStats().ends, 1u);
            // The flash already held the image: only the merged record store is new.
            const auto flash = Flash(0, 0x02000000);
            // The two ranges leave out exactly the 0x4000 bytes of the store, the one place where
            // the flash may differ from the board image.
            EXPECT_EQ(FirstDifference(flash, BoardImage(), 0, kRecordStore), kNoDifference);
            EXPECT_EQ(FirstDifference(flash, BoardImage(), kRecordStore + 0x4000, 0x02000000), kNoDifference);
        }
        ExpectOnlySecureFlashBuffersHeld();
    }
}

}  // namespace
