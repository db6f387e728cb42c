// What one SMBus transaction costs the board in port accesses and board time,
// derived from its bus time in the board's cost model and the way the SMBus
// service waits that time out, so that a floor row counts transactions by
// kind and no row restates the poll count.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace item_costs {

enum class SmbusKind { ByteRead, ByteReadUnanswered, ByteWrite, WordRead, WordWrite };
inline constexpr size_t kSmbusKindCount = 5;
// Transactions of each kind, indexed by SmbusKind.
using SmbusCounts = std::array<uint64_t, kSmbusKindCount>;

struct PortWork {
    uint64_t reads = 0;
    uint64_t writes = 0;
    uint64_t boardUs = 0;
};

// The floor data's name of a kind ("byte_read", "byte_read_unanswered", "byte_write", "word_read",
// "word_write"), and the kind of a name.
std::string_view SmbusKindName(SmbusKind kind);
std::optional<SmbusKind> SmbusKindNamed(std::string_view name);

// The service's port reads and writes for one transaction and the board time they take.
PortWork SmbusTransactionWork(SmbusKind kind);
// The sum over `counts`.
PortWork SmbusWork(const SmbusCounts& counts);

}  // namespace item_costs
