/*
 * Checks where ItemArena places its pieces and when it says no: consecutive blocks up to exactly
 * kSize, sizes rounded up to multiples of 8, and null from the first refusal on. Each test makes
 * its own arena, because a refusal cannot be undone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "model/arena.h"

using namespace plugin;

namespace {

TEST(ItemArena, ExactFillSucceedsThenEveryRequestFails) {
    auto arena = std::make_unique<ItemArena>();
    void* first = arena->Allocate(0x100000);
    void* second = arena->Allocate(0x300000);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // 0x100000 + 0x300000 is the whole kSize, and the second piece starts right where the first
    // ends.
    EXPECT_EQ(static_cast<unsigned char*>(second) - static_cast<unsigned char*>(first), 0x100000);
    EXPECT_EQ(arena->Used(), ItemArena::kSize);
    EXPECT_EQ(arena->Allocate(1), nullptr);
    EXPECT_EQ(arena->Allocate(0), nullptr);  // the count stays past the end after a refusal
    EXPECT_EQ(arena->Allocate(8), nullptr);
}

TEST(ItemArena, OneByteTooManyIsRefusedAndSticks) {
    auto arena = std::make_unique<ItemArena>();
    EXPECT_EQ(arena->Allocate(ItemArena::kSize + 1), nullptr);
    EXPECT_EQ(arena->Allocate(16), nullptr);
}

TEST(ItemArena, RequestsAreRoundedToKeepObjectsAligned) {
    auto arena = std::make_unique<ItemArena>();
    auto* a = static_cast<unsigned char*>(arena->Allocate(13));
    auto* b = static_cast<unsigned char*>(arena->Allocate(4));
    auto* c = static_cast<unsigned char*>(arena->Allocate(1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    // 13 bytes take 16 and 4 bytes take 8.
    EXPECT_EQ(b - a, 16);
    EXPECT_EQ(c - b, 8);
}

TEST(ItemArena, HugeRequestDoesNotWrapTheCount) {
    auto arena = std::make_unique<ItemArena>();
    ASSERT_NE(arena->Allocate(64), nullptr);
    // In 32 bits 64 + 0xFFFFFFF8 wraps to 56, which would look like a fit.
    EXPECT_EQ(arena->Allocate(0xFFFFFFF8u), nullptr);
    EXPECT_EQ(arena->Allocate(8), nullptr);
}

}  // namespace
