// libFuzzer target: the board state loader (sim/state_file) and the record
// store merge of a flash run (flash/record_merge), over arbitrary input.
// The state decoder sees the whole input; the merge sees its first half as
// the flash's store and its second half as the image's, each in a 16 KiB
// area filled up with 0xFF.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "flash/record_merge.h"
#include "flash/update_sequence.h"
#include "platform/little_endian.h"
#include "sim/core/state_file.h"

namespace {

constexpr std::string_view kBoardSections[] = {"cmos", "flash-chip", "uefi-variables"};
// Live sections a file may hold or lack.
constexpr std::string_view kLiveSections[] = {"pm1-event-block", "board-clock"};

void CheckState(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);  // exactly its size: a read past it is caught
    const sim::DecodedState d = sim::DecodeState(bytes, kBoardSections, kLiveSections);
    if (!d.error.empty()) {
        if (!d.sections.empty()) __builtin_trap();
        return;
    }
    // Taken only whole: every section inside the input, each name of the board once, and the same bytes
    // when written again.
    if (d.sections.size() < std::size(kBoardSections) ||
        d.sections.size() > std::size(kBoardSections) + std::size(kLiveSections) ||
        d.dataChecksums.size() != d.sections.size())
        __builtin_trap();
    for (const auto& s : d.sections) {
        if (s.data.data() < bytes.data() || s.data.data() + s.data.size() > bytes.data() + bytes.size())
            __builtin_trap();
    }
    if (sim::EncodeState(d.sections) != bytes) __builtin_trap();
}

// Records as the merge reads them: {tag, length, data padded to 4 bytes} after the 8-byte header.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Records(const uint8_t* store) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
    for (uint32_t at = 8; floq::kRecordStoreSize - at >= 8;) {
        const uint32_t tag = le::Load32(store + at);
        if (tag == 0xFFFFFFFF) break;
        const uint64_t span = 8 + ((uint64_t{le::Load32(store + at + 4)} + 3) & ~uint64_t{3});
        if (span > floq::kRecordStoreSize - at) break;
        out.emplace_back(tag, std::vector<uint8_t>(store + at, store + at + span));
        at += static_cast<uint32_t>(span);
    }
    return out;
}

void CheckMerge(const uint8_t* data, size_t size) {
    std::vector<uint8_t> flash(floq::kRecordStoreSize, 0xFF), image(floq::kRecordStoreSize, 0xFF);
    if (size == 0) return;
    const size_t half = size / 2;
    std::memcpy(flash.data(), data, half < flash.size() ? half : flash.size());
    std::memcpy(image.data(), data + half, size - half < image.size() ? size - half : image.size());
    std::vector<uint8_t> out(floq::kRecordStoreSize);
    const floq::MergeResult merged = floq::MergeRecordStores(flash.data(), image.data(), out.data());
    if (merged != floq::MergeResult::NotMerged && !floq::HasSicfRecord(image.data())) __builtin_trap();
    if (merged == floq::MergeResult::NotMerged) return;
    // The flash's header where it names a store as the image's does (else the image's), its records but
    // "SICF" in their order, then the image's first "SICF".
    const bool flashHeader = std::memcmp(flash.data(), image.data(), 4) == 0;
    if ((merged == floq::MergeResult::Merged) != flashHeader) __builtin_trap();
    if (std::memcmp(out.data(), (flashHeader ? flash : image).data(), 8) != 0) __builtin_trap();
    std::vector<std::vector<uint8_t>> expected;
    for (auto& [tag, bytes] : Records(flash.data()))
        if (tag != floq::kTagSicf) expected.push_back(bytes);
    for (auto& [tag, bytes] : Records(image.data()))
        if (tag == floq::kTagSicf) {
            expected.push_back(bytes);
            break;
        }
    const auto got = Records(out.data());
    if (got.size() != expected.size()) __builtin_trap();
    for (size_t i = 0; i < expected.size(); ++i)
        if (got[i].second != expected[i]) __builtin_trap();
    // Merging again over the result gives the result.
    std::vector<uint8_t> again(floq::kRecordStoreSize);
    if (floq::MergeRecordStores(out.data(), image.data(), again.data()) == floq::MergeResult::NotMerged || again != out)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckState(data, size);
    CheckMerge(data, size);
    return 0;
}
