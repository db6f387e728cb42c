#include "tests/costs/probe/smbus_transaction_cost.h"

#include "sim/core/cost_model.h"

namespace item_costs {

namespace {

struct TransactionShape {
    SmbusKind kind;
    std::string_view name;
    uint64_t busUs;       // the controller busy with the transaction, from the board's cost model
    uint64_t dataReads;   // data registers read once the bus is done
    uint64_t dataWrites;  // data registers written before the start
};

// An address that does not answer ends in a device error after the same bus time; the
// service then reads no data.
constexpr std::array<TransactionShape, kSmbusKindCount> kShapes = {{
    {SmbusKind::ByteRead, "byte_read", sim::cost::kSmbusByteReadUs, 1, 0},
    {SmbusKind::ByteReadUnanswered, "byte_read_unanswered", sim::cost::kSmbusByteReadUs, 0, 0},
    {SmbusKind::ByteWrite, "byte_write", sim::cost::kSmbusByteWriteUs, 0, 1},
    {SmbusKind::WordRead, "word_read", sim::cost::kSmbusWordUs, 2, 0},
    {SmbusKind::WordWrite, "word_write", sim::cost::kSmbusWordUs, 0, 2},
}};

// The SMBus service waits out the bus time in passes of one read of the bus delay port (0xED)
// and one status read: the controller's poll cadence.
constexpr uint64_t kPortReadsPerPollPass = 2;
constexpr uint64_t kPollPassUs = kPortReadsPerPollPass * sim::cost::kPortAccessUs;

// Around the wait, whatever the kind: the semaphore read and the claiming read, the settle
// read and the auxiliary control read; the status cleared, command, address, protocol and
// protocol with start, the status cleared after the settle, auxiliary control written and
// the semaphore released.
constexpr uint64_t kFixedReads = 4;
constexpr uint64_t kFixedWrites = 8;

constexpr bool ShapesInKindOrder() {
    for (size_t i = 0; i < kShapes.size(); ++i)
        if (static_cast<size_t>(kShapes[i].kind) != i) return false;
    return true;
}
static_assert(ShapesInKindOrder());

}  // namespace

std::string_view SmbusKindName(SmbusKind kind) { return kShapes[static_cast<size_t>(kind)].name; }

std::optional<SmbusKind> SmbusKindNamed(std::string_view name) {
    for (const TransactionShape& shape : kShapes)
        if (shape.name == name) return shape.kind;
    return std::nullopt;
}

PortWork SmbusTransactionWork(SmbusKind kind) {
    const TransactionShape& shape = kShapes[static_cast<size_t>(kind)];
    const uint64_t passes = (shape.busUs + kPollPassUs - 1) / kPollPassUs;
    PortWork work;
    work.reads = kFixedReads + passes * kPortReadsPerPollPass + shape.dataReads;
    work.writes = kFixedWrites + shape.dataWrites;
    // The bus time passes inside the polls: every access is one port access of board time.
    work.boardUs = (work.reads + work.writes) * sim::cost::kPortAccessUs;
    return work;
}

PortWork SmbusWork(const SmbusCounts& counts) {
    PortWork sum;
    for (size_t i = 0; i < kSmbusKindCount; ++i) {
        const PortWork one = SmbusTransactionWork(static_cast<SmbusKind>(i));
        sum.reads += counts[i] * one.reads;
        sum.writes += counts[i] * one.writes;
        sum.boardUs += counts[i] * one.boardUs;
    }
    return sum;
}

}  // namespace item_costs
