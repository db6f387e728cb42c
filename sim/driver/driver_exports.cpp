// The driver operations, answered by the simulated board.
#include "hw/kesmo.h"
#include "sim/core/board.h"
#include "sim/core/received_log.h"
#include "sim/core/cost_model.h"

using sim::Board;
using sim::Counter;

namespace {

// The board behind the port operations, which busy waits call hundreds of times a transaction.
// Built on first use; a selection or reset rebuilds it in place, so the address holds.
Board& PortBoard() {
    static Board& board = Board::Instance();
    return board;
}

}  // namespace

extern "C" {

void KSTDCALL GetPortVal(uint16_t port, uint32_t* value, uint8_t size) {
    Board& b = PortBoard();
    b.Advance(sim::cost::kPortAccessUs);
    const uint32_t v = b.Ports().In(port, size, b.NowUs());
    if (value && port != b.Unwritten().port) *value = v;
}

void KSTDCALL SetPortVal(uint16_t port, uint32_t value, uint8_t size) {
    Board& b = PortBoard();
    b.Advance(sim::cost::kPortAccessUs);
    b.Ports().Out(port, value, size, nullptr, b.NowUs());
}

uint8_t* KSTDCALL MapPhysToLin(KesmoPhysAddr physAddress, uint32_t length, KesmoHandle* handle) {
    return Board::Instance().Memory().Map(physAddress, length, handle);
}

void KSTDCALL UnmapPhysicalMemory(KesmoHandle handle, uint8_t* linAddress) {
    Board::Instance().Memory().Unmap(handle, linAddress);
}

void KSTDCALL KESMO_ReadMSR(uint32_t index, uint64_t* value) {
    Board& b = Board::Instance();
    b.Count().Add(Counter::MsrRead);
    b.Advance(sim::cost::kMsrAccessUs);
    const uint64_t v = b.Msrs().Read(index);
    if (value && index != b.Unwritten().msr) *value = v;
}

void KSTDCALL KESMO_WriteMSR(uint32_t index, const uint64_t* value) {
    Board& b = Board::Instance();
    b.Count().Add(Counter::MsrWrite);
    b.Advance(sim::cost::kMsrAccessUs);
    if (!value) return;
    const uint64_t refusedBefore = b.Msrs().RefusedWrites();
    b.Msrs().Write(index, *value);
    const uint32_t refused = b.Msrs().RefusedWrites() != refusedBefore ? 1 : 0;
    sim::BoardReceived().Add({SIM_RECEIVED_MSR_WRITE, index, 0, 0, refused, 0, *value, b.NowUs()});
}

KesmoPhysAddr KSTDCALL AllocatePhysMemory(uint32_t size, KesmoHandle* handle) {
    return static_cast<KesmoPhysAddr>(Board::Instance().Memory().Allocate(size, handle));
}

void KSTDCALL FreePhysMemory(KesmoHandle handle) { Board::Instance().Memory().Free(handle); }

void KSTDCALL SetPortValReg(uint16_t port, uint32_t value, uint8_t size, KesmoRegisterArg registers) {
    Board& b = PortBoard();
    b.Advance(sim::cost::kPortAccessUs);
#if defined(__x86_64__)
    KesmoRegisterImage image = registers ? *registers : KesmoRegisterImage{};
#else
    KesmoRegisterImage image = registers;
#endif
    b.Ports().Out(port, value, size, &image, b.NowUs());
}

void KCDECL SEG32_CALLBACK(uint32_t callbackValue, KesmoSegmentArg record) {
#if defined(__x86_64__)
    KesmoSegmentRecord copy = record ? *record : KesmoSegmentRecord{};
#else
    KesmoSegmentRecord copy = record;
#endif
    Board::Instance().SegmentCallback(callbackValue, copy);
}

}  // extern "C"
