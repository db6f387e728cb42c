// Reading a block the host passes in an ItemStatus (data, dataSize) without
// ever reading past dataSize: bytes at or beyond it read as 0.
#pragma once
#include <cstdint>

#include "model/item_types.h"

namespace plugin {

inline constexpr uint32_t kBlockTerminator = 0xFFFFFFFF;
inline constexpr uint32_t kMaxBlockWords = 255;  // the count is a byte on the host's side

// Byte `index` of the block; 0 at or beyond dataSize or without data.
uint8_t BlockByte(const ItemStatus& status, uint32_t index);
// 32-bit little-endian word `index`; a word cut by dataSize is padded with 0
// (so it can never be the terminator).
uint32_t BlockWord(const ItemStatus& status, uint32_t index);
// The leading words before the first terminator that start within dataSize, at most kMaxBlockWords.
uint32_t BlockWordCount(const ItemStatus& status);

}  // namespace plugin
