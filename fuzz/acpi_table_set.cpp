#include "acpi_table_set.h"

#include <algorithm>
#include <cstring>

#include "sim/firmware/acpi_tables.h"
#include "sim/chipset/memory_map.h"

namespace acpi_fuzz {

namespace {

namespace L = sim::acpi_layout;

constexpr uint32_t kRsdpSize = 36;

// A cursor over borrowed bytes, which have to outlive it; at_ never passes size_.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Word(size_t bytes) {
        uint32_t v = 0;
        // Little-endian; bytes past the end count as 0, so a lone 0x34 read as a two-byte word
        // gives 0x0034.
        for (size_t i = 0; i < bytes && at_ < size_; ++i) v |= uint32_t{data_[at_++]} << (8 * i);
        return v;
    }
    std::vector<uint8_t> Chunk(uint32_t room) {
        const uint32_t length = Word(2);  // before the rest is measured
        const size_t wanted = std::min<size_t>(length, size_ - at_);
        std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + std::min<size_t>(wanted, room));
        // Moves past the whole declared chunk, not just the part kept: length 50 with room 36
        // keeps 36 bytes and skips 14, so the next chunk's length is read from the right place.
        at_ += wanted;
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

uint64_t TableAddress(Table table, uint32_t rsdpOffset) {
    switch (table) {
    case kRsdp:
        return sim::kLegacyBiosBase + rsdpOffset;
    case kRsdt:
        return L::kRsdtAddress;
    case kFadt:
        return L::kFadtAddress;
    case kFacs:
        return L::kFacsAddress;
    default:
        return L::kDsdtAddress;
    }
}

// Up to the next table (the board's other tables are wiped).
uint32_t TableRoom(Table table) {
    switch (table) {
    case kRsdp:
        return kRsdpSize;
    case kRsdt:
        return static_cast<uint32_t>(L::kFadtAddress - L::kRsdtAddress);
    case kFadt:
        return static_cast<uint32_t>(L::kFacsAddress - L::kFadtAddress);
    case kFacs:
        return static_cast<uint32_t>(L::kDsdtAddress - L::kFacsAddress);
    default:
        return static_cast<uint32_t>(L::kSpareAddress - L::kDsdtAddress);
    }
}

TableSet Decode(const uint8_t* data, size_t size) {
    Reader in(data, size);
    TableSet set;
    set.flags = static_cast<uint8_t>(in.Word(1));
    // Wraps into the legacy BIOS window, so at least one byte of it is left for the root pointer.
    set.rsdpOffset = in.Word(4) % sim::kLegacyBiosSize;
    for (size_t t = 0; t < kTableCount; ++t) set.tables[t] = in.Chunk(TableRoom(static_cast<Table>(t)));
    // Near the window's end only the root pointer's leading bytes lie inside it.
    std::vector<uint8_t>& rsdp = set.tables[kRsdp];
    // An offset 16 bytes before the end leaves at most 16 of the 36 bytes; the min keeps resize
    // from growing a shorter chunk.
    rsdp.resize(std::min<size_t>(rsdp.size(), sim::kLegacyBiosSize - set.rsdpOffset));
    return set;
}

std::vector<uint8_t> Encode(const TableSet& set) {
    std::vector<uint8_t> out{set.flags};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(set.rsdpOffset >> (8 * i)));
    // Each table becomes a 16-bit little-endian length and its bytes, as Chunk reads them, so a
    // table must stay under 0x10000 bytes.
    for (const auto& t : set.tables) {
        out.push_back(static_cast<uint8_t>(t.size()));
        out.push_back(static_cast<uint8_t>(t.size() >> 8));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

TableSet BoardTableSet(uint8_t flags) {
    TableSet set;
    set.flags = flags;
    std::vector<uint8_t> rsdp(kRsdpSize, 0);
    std::memcpy(rsdp.data(), "RSD PTR ", 8);
    sim::PutU32(rsdp, 16, static_cast<uint32_t>(L::kRsdtAddress));
    // The 40 bytes are the 36-byte header plus one 4-byte entry, the FADT's address.
    std::vector<uint8_t> rsdt = sim::AcpiTableHeader("RSDT", 40, 1);
    sim::PutU32(rsdt, 36, static_cast<uint32_t>(L::kFadtAddress));
    // Has to follow the entry, which the checksum covers.
    sim::FixAcpiChecksum(rsdt);
    std::vector<uint8_t> facs(64, 0);
    std::memcpy(facs.data(), "FACS", 4);
    sim::PutU32(facs, 4, 64);
    set.tables[kRsdp] = rsdp;
    set.tables[kRsdt] = rsdt;
    set.tables[kFadt] = sim::StandardFadt(static_cast<uint32_t>(L::kFacsAddress), static_cast<uint32_t>(L::kDsdtAddress));
    set.tables[kFacs] = facs;
    set.tables[kDsdt] = sim::StandardDsdt(true, true);
    return set;
}

}  // namespace acpi_fuzz
