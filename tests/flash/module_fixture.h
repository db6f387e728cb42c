// Loads the real update module (romwright32 or romwright64) with dlopen, as
// an updater does, on a freshly built board, and unloads it afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "flash/exports.h"
#include "sim/flash/bios_image.h"
#include "sim/core/board.h"
#include "sim/control.h"

class UpdateModule : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual const char* BoardName() const { return "k900b"; }

    void Load();
    void Unload();
    // Unloads the module, builds the board afresh and loads the module again: a new updater on a new board.
    void ReloadOnFreshBoard();
    void* Symbol(const char* name) const;
    template <class T>
    T& Data(const char* name) {
        return *static_cast<T*>(Symbol(name));
    }
    uint32_t& CallerId() { return Data<uint32_t>("FLOQ_caller_id"); }
    uint32_t& BlockCount() { return Data<uint32_t>("FLOQ_block_count"); }
    std::string Message() { return &Data<char>("FLOQ_message"); }
    void SetMessage(const char* text);

    uint32_t Check(uint32_t flags = 0, uintptr_t callback = 0x4000) { return check_(capsule_.data(), callback, flags); }
    uint32_t Update(uint32_t flags = 0, uintptr_t callback = 0x4000) { return update_(capsule_.data(), callback, flags); }

    // The image the board's flash starts with, and a capsule around it.
    static const std::vector<uint8_t>& BoardImage();
    static const std::vector<uint8_t>& BoardCapsule();
    void UseCapsule(const sim::image::ImageOptions& image, const sim::image::CapsuleOptions& capsule = {});
    void PatchFlash(uint32_t offset, const void* bytes, uint32_t length);
    std::vector<uint8_t> Flash(uint32_t offset, uint32_t length);
    // First offset in [from, to) where the two 32 MiB pictures differ, or kNoDifference.
    static constexpr uint32_t kNoDifference = 0xFFFFFFFF;
    static uint32_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t from,
                                    uint32_t to);

    // What may outlive an exported call: the four secure-flash buffers (mapped, and allocated
    // when the BIOS announced none).
    void ExpectOnlySecureFlashBuffersHeld();
    uint64_t Counter(sim::Counter c) { return sim::Board::Instance().Count().Get(c); }
    SimSecureFlashStats SecureStats();
    SimFlashServiceStats ServiceStats();
    std::vector<uint8_t> History(uint16_t port);

    void* handle_ = nullptr;
    FloqVersionFn version_ = nullptr;
    FloqImageFn check_ = nullptr, update_ = nullptr;
    FloqGetImageFn getImage_ = nullptr;
    FloqPreCheckFn preCheck_ = nullptr;
    std::vector<uint8_t> capsule_;
};
