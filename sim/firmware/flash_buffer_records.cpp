// The BIOS fills in the "KOPW" and "KOTR" records at boot, on boards whose
// DSDT announces them.
#include "sim/firmware/flash_buffer_records.h"

#include <cstring>

#include "sim/core/board.h"
#include "sim/firmware/flash_buffers.h"

namespace sim {
void FlashBufferRecords::Attach(Board& board) {
    using namespace layout;
    if (board.Profile().dsdtHasKopw) {
        const uint32_t kopw[8] = {0x57504F4B, kKopwRecordSize,
                                  uint32_t(kFlashDataBuffer), uint32_t(kFlashRequestBlock),
                                  uint32_t(kCapabilityBuffer), uint32_t(kCapsuleLoadRequest),
                                  uint32_t(kCapsuleChunkBuffer), uint32_t(kVerifyRequest)};
        board.Memory().Write(kKopwRecordAddress, kopw, sizeof kopw);
    }
    if (board.Profile().dsdtHasKotr) {
        const uint32_t kotr[6] = {0x52544F4B, kKotrRecordSize,
                                  uint32_t(kMailboxCommandBuffer), uint32_t(kMailboxRequestBlock),
                                  uint32_t(kMailboxNameBuffer), uint32_t(kMailboxDataBuffer)};
        board.Memory().Write(kKotrRecordAddress, kotr, sizeof kotr);
    }
}

}  // namespace sim
