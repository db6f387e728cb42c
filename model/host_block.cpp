#include "model/host_block.h"

namespace plugin {

uint8_t BlockByte(const ItemStatus& status, uint32_t index) {
    if (status.data == nullptr || index >= status.dataSize) return 0;
    return static_cast<const uint8_t*>(status.data)[index];
}

uint32_t BlockWord(const ItemStatus& status, uint32_t index) {
    uint32_t word = 0;
    for (uint32_t b = 0; b < 4; ++b) word |= static_cast<uint32_t>(BlockByte(status, 4 * index + b)) << (8 * b);
    return word;
}

uint32_t BlockWordCount(const ItemStatus& status) {
    if (status.data == nullptr) return 0;
    uint32_t n = 0;
    while (n < kMaxBlockWords && 4 * n < status.dataSize && BlockWord(status, n) != kBlockTerminator) ++n;
    return n;
}

}  // namespace plugin
