// The BIOS's field service for UEFI variables: SMI command 0x90 on the APM
// port serves the request block at the start of the "RAMB" buffer. It reads
// or writes one field (1, 2 or 4 bytes) of a variable and leaves the value
// read in the data word before the SMI returns. Unknown variables, fields
// outside a variable and other sizes read as 0 and are not written.
#include <cstring>

#include "sim/board.h"
#include "sim/firmware_layout.h"
#include "sim/uefi_variables.h"

namespace sim {
namespace {

constexpr uint8_t kVariableServiceSmi = 0x90;
constexpr uint32_t kReadField = 0x80000006;
constexpr uint32_t kWriteField = 0x80000007;
constexpr size_t kRequestSize = 272;
constexpr size_t kNameOffset = 32;
constexpr size_t kNameCharacters = (kRequestSize - kNameOffset) / 2;

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class BiosVariableService : public Device {
public:
    const char* Name() const override { return "bios-variable-service"; }
    void Attach(Board& board) override {
        board_ = &board;
        board.Smi().Register(kVariableServiceSmi, [this](uint8_t, const KesmoRegisterImage&) { Serve(); });
    }

private:
    void Serve() {
        if (board_->Fault(FaultKind::VariableServiceAbsent)) return;  // the block stays as the caller left it
        uint8_t request[kRequestSize];
        if (!board_->Memory().Read(layout::kVariableBufferAddress, request, sizeof request)) return;
        const uint32_t offset = U32(request + 0);
        const uint32_t size = U32(request + 4);
        const uint32_t data = U32(request + 8);
        const uint32_t command = U32(request + 12);
        EfiGuid guid;
        std::memcpy(guid.data(), request + 16, guid.size());
        std::u16string name;
        for (size_t i = 0; i < kNameCharacters; ++i) {
            const char16_t c = static_cast<char16_t>(request[kNameOffset + 2 * i] | request[kNameOffset + 2 * i + 1] << 8);
            if (c == 0) break;
            name.push_back(c);
        }

        UefiVariableStore& store = BoardVariables();
        const bool validSize = size == 1 || size == 2 || size == 4;
        uint32_t answer = 0;
        if (command == kReadField) {
            if (validSize) answer = store.ReadField(name, guid, offset, size).value_or(0);
        } else if (command == kWriteField) {
            // Only the field's own bytes of the data word are stored.
            if (validSize) store.WriteField(name, guid, offset, size, data);
            answer = data;
        } else {
            return;  // not a request this service knows: the block is left alone
        }
        board_->Memory().Write(layout::kVariableBufferAddress + 8, &answer, 4);
    }

    Board* board_ = nullptr;
};

}  // namespace
}  // namespace sim

using sim::BiosVariableService;
SIM_DEVICE(BiosVariableService, 13);
