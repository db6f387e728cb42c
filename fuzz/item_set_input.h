// The input of the item set target: a 4-byte head, then calls.
//   byte 0      board profile (index modulo the number of profiles)
//   byte 1      seeded fault armed after the load: 0 none, else kind (byte - 1
//               modulo the number of kinds)
//   bytes 2, 3  the fault's chances let pass, and how many of them fail (0 reads as 1)
// Each call is a 12-byte header and its data block:
//   byte 0      registered item (index modulo the number registered)
//   byte 1      bits 1..0 entry point (0 info, 1 get, 2 set; 3 reads as set),
//               bits 3..2 data block (0 none, 1 exact, 2 roomy; 3 reads as roomy)
//   bytes 2-5   ItemStatus value (little-endian)
//   bytes 6-9   ItemStatus operation
//   bytes 10-11 block length L, at most kMaxBlock
// then, for an exact or roomy block, L bytes of the block (fewer if the input
// ends first). With no block, data is null and dataSize is L; an exact block
// has exactly L bytes; a roomy one is followed by guard bytes past dataSize.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace item_set_fuzz {

enum class Entry : uint8_t { Info, Get, Set };
enum class Block : uint8_t { None, Exact, Roomy };

struct Call {
    uint8_t item = 0;
    Entry entry = Entry::Get;
    Block block = Block::None;
    int32_t value = 0;
    uint32_t operation = 0;
    uint32_t length = 0;        // dataSize the host passes
    std::vector<uint8_t> data;  // the block's bytes (exact and roomy blocks)
};

struct Head {
    uint8_t board = 0;
    uint8_t fault = 0;  // 0: none
    uint8_t faultSkip = 0;
    uint8_t faultCount = 0;
};

inline constexpr size_t kCallHeader = 12;
inline constexpr uint32_t kMaxBlock = 4096;
inline constexpr size_t kMaxCalls = 160;  // per input, enough for a get of every item

class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    Head ReadHead() {
        Head h;
        h.board = Byte();
        h.fault = Byte();
        h.faultSkip = Byte();
        h.faultCount = Byte();
        return h;
    }

    bool Next(Call& call) {
        if (size_ - at_ < kCallHeader) return false;
        const uint8_t* h = data_ + at_;
        at_ += kCallHeader;
        call.item = h[0];
        call.entry = static_cast<Entry>((h[1] & 3) == 3 ? 2 : h[1] & 3);
        const uint8_t block = (h[1] >> 2) & 3;
        call.block = static_cast<Block>(block == 3 ? 2 : block);
        call.value = static_cast<int32_t>(Word(h + 2));
        call.operation = Word(h + 6);
        call.length = static_cast<uint32_t>(h[10] | h[11] << 8);
        if (call.length > kMaxBlock) call.length = kMaxBlock;
        call.data.clear();
        if (call.block != Block::None) {
            const size_t n = call.length < size_ - at_ ? call.length : size_ - at_;
            call.data.assign(data_ + at_, data_ + at_ + n);
            call.length = static_cast<uint32_t>(n);
            at_ += n;
        }
        return true;
    }

private:
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    static uint32_t Word(const uint8_t* p) {
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The bytes that InputReader reads back as `head` and `calls`.
inline std::vector<uint8_t> EncodeInput(const Head& head, std::span<const Call> calls) {
    std::vector<uint8_t> out{head.board, head.fault, head.faultSkip, head.faultCount};
    for (const Call& c : calls) {
        const uint32_t length = c.block == Block::None ? c.length : static_cast<uint32_t>(c.data.size());
        const uint32_t value = static_cast<uint32_t>(c.value);
        const uint8_t header[kCallHeader] = {
            c.item, static_cast<uint8_t>(static_cast<uint8_t>(c.entry) | static_cast<uint8_t>(c.block) << 2),
            static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(c.operation),
            static_cast<uint8_t>(c.operation >> 8), static_cast<uint8_t>(c.operation >> 16),
            static_cast<uint8_t>(c.operation >> 24), static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
        out.insert(out.end(), header, header + kCallHeader);
        if (c.block != Block::None) out.insert(out.end(), c.data.begin(), c.data.end());
    }
    return out;
}

}  // namespace item_set_fuzz
