#include "module_fixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "sim/chipset/memory_map.h"

void UpdateModule::SetUp() {
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, which copes
    // with a module that was not loaded.
    ASSERT_EQ(SimSelectBoard(BoardName()), 0);
    capsule_ = BoardCapsule();
    Load();
}

void UpdateModule::TearDown() { Unload(); }

void UpdateModule::Load() {
    handle_ = dlopen(UPDATE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    version_ = reinterpret_cast<FloqVersionFn>(Symbol("FLOQ_check_bios_sw_version"));
    check_ = reinterpret_cast<FloqImageFn>(Symbol("FLOQ_check_bios_image"));
    update_ = reinterpret_cast<FloqImageFn>(Symbol("FLOQ_update_bios_firmware"));
    getImage_ = reinterpret_cast<FloqGetImageFn>(Symbol("FLOQ_get_bios_image"));
    preCheck_ = reinterpret_cast<FloqPreCheckFn>(Symbol("FLOQ_platform_specific_update_pre_check"));
    ASSERT_TRUE(version_ && check_ && update_ && getImage_ && preCheck_);
}

void UpdateModule::Unload() {
    // Makes a second unload harmless, as when a test has unloaded the module itself before
    // TearDown.
    if (handle_ == nullptr) return;
    dlclose(handle_);
    handle_ = nullptr;
    // RTLD_NOLOAD loads nothing and yields a handle only if the library is still resident. In that
    // case its data objects would carry their old values into the next Load.
    EXPECT_EQ(dlopen(UPDATE_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module stayed in memory";
}

void UpdateModule::ReloadOnFreshBoard() {
    Unload();
    ASSERT_EQ(SimSelectBoard(BoardName()), 0);
    Load();
}

void* UpdateModule::Symbol(const char* name) const {
    void* s = handle_ ? dlsym(handle_, name) : nullptr;
    // Not fatal, so Load reports each missing function by name before its own ASSERT stops.
    EXPECT_NE(s, nullptr) << name;
    return s;
}

void UpdateModule::SetMessage(const char* text) { std::strcpy(&Data<char>("FLOQ_message"), text); }

const std::vector<uint8_t>& UpdateModule::BoardImage() {
    static const std::vector<uint8_t> image = sim::image::BuildBiosImage();
    return image;
}

const std::vector<uint8_t>& UpdateModule::BoardCapsule() {
    static const std::vector<uint8_t> capsule = sim::image::BuildCapsule(BoardImage());
    return capsule;
}

void UpdateModule::UseCapsule(const sim::image::ImageOptions& image, const sim::image::CapsuleOptions& capsule) {
    capsule_ = sim::image::BuildCapsule(sim::image::BuildBiosImage(image), capsule);
}

void UpdateModule::PatchFlash(uint32_t offset, const void* bytes, uint32_t length) {
    ASSERT_EQ(SimFlashWrite(offset, bytes, length), 0);
}

std::vector<uint8_t> UpdateModule::Flash(uint32_t offset, uint32_t length) {
    std::vector<uint8_t> b(length);
    EXPECT_EQ(SimFlashRead(offset, b.data(), length), 0);
    return b;
}

uint32_t UpdateModule::FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t from,
                                       uint32_t to) {
    // The end is cut to the shorter picture; from must not lie beyond that end. The result counts
    // from the start of a, not from from: a mismatch 0x10 bytes into a search from 0x2000 gives
    // 0x2010.
    to = std::min<uint32_t>(to, static_cast<uint32_t>(std::min(a.size(), b.size())));
    const auto at = std::mismatch(a.begin() + from, a.begin() + to, b.begin() + from);
    return at.first == a.begin() + to ? kNoDifference : static_cast<uint32_t>(at.first - a.begin());
}

void UpdateModule::ExpectOnlySecureFlashBuffersHeld() {
    std::vector<uint32_t> lengths;
    bool own = false;
    for (const auto& [handle, m] : sim::Board::Instance().Memory().OpenMappings()) {
        lengths.push_back(m.length);
        // A mapping in the allocation pool or above 4 GiB is memory the module allocated, so four
        // live allocations must match the four mappings. Buffers announced by the BIOS leave none.
        own = own || (m.phys >= sim::kAllocationPoolBase && m.phys < sim::kAllocationPoolBase + sim::kAllocationPoolSize) ||
              m.phys >= (1ull << 32);
    }
    // Sorted because the mappings are not listed by length.
    std::sort(lengths.begin(), lengths.end());
    if (lengths.empty()) {
        EXPECT_EQ(SimLiveAllocationCount(), 0u);
        return;
    }
    EXPECT_EQ(lengths, (std::vector<uint32_t>{256, 256, 512, 0x10000}));
    EXPECT_EQ(SimLiveAllocationCount(), own ? 4u : 0u);
}

SimSecureFlashStats UpdateModule::SecureStats() {
    SimSecureFlashStats s{};
    EXPECT_EQ(SimSecureFlashStatistics(&s), 0);
    return s;
}

SimFlashServiceStats UpdateModule::ServiceStats() {
    SimFlashServiceStats s{};
    EXPECT_EQ(SimFlashServiceStatistics(&s), 0);
    return s;
}

std::vector<uint8_t> UpdateModule::History(uint16_t port) {
    std::vector<uint8_t> h;
    for (uint32_t i = 0; i < SimPortHistoryCount(port); ++i) h.push_back(static_cast<uint8_t>(SimPortHistoryAt(port, i)));
    return h;
}
