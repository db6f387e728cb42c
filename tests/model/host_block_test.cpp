#include "model/host_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace plugin {
namespace {

TEST(HostBlock, WordsAreCountedToTheTerminatorWithinDataSizeAndAtMost255) {
    uint32_t words[300];
    std::fill(std::begin(words), std::end(words), 7u);
    words[3] = kBlockTerminator;
    struct Case {
        void* data;
        uint32_t dataSize, count;
    };
    const Case cases[] = {
        {words, 0, 0},   {words, 1, 1},  {words, 4, 1},   {words, 5, 2},  {words, 12, 3},
        {words, 16, 3},  {words, 400, 3}, {nullptr, 64, 0}, {words + 4, sizeof words - 16, 255},
    };
    for (const Case& c : cases) {
        ItemStatus s{};
        s.data = c.data;
        s.dataSize = c.dataSize;
        EXPECT_EQ(BlockWordCount(s), c.count) << c.dataSize;
    }
    // A word cut by dataSize reads its missing bytes as 0 and so is never the terminator.
    uint32_t cut[2] = {1, kBlockTerminator};
    ItemStatus s{};
    s.data = cut;
    s.dataSize = 7;
    EXPECT_EQ(BlockWord(s, 1), 0x00FFFFFFu);
    EXPECT_EQ(BlockWordCount(s), 2u);
    EXPECT_EQ(BlockWord(s, 2), 0u);
}

// Words are little-endian from any byte of the host's block: its lists need not be aligned.
TEST(HostBlock, WordsAreLittleEndianFromAnUnalignedBlock) {
    const uint8_t bytes[] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF};
    ItemStatus s{};
    s.data = const_cast<uint8_t*>(bytes + 1);
    s.dataSize = 8;
    EXPECT_EQ(BlockByte(s, 0), 0x01);
    EXPECT_EQ(BlockWord(s, 0), 0x04030201u);
    EXPECT_EQ(BlockWord(s, 1), kBlockTerminator);
    EXPECT_EQ(BlockWordCount(s), 1u);
}

}  // namespace
}  // namespace plugin
