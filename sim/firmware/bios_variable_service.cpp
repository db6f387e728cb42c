// The BIOS's field service for UEFI variables: SMI command 0x90 on the APM
// port serves the request block at the start of the "RAMB" buffer. It reads
// or writes one field (1, 2 or 4 bytes) of a variable and leaves the value
// read in the data word before the SMI returns. Unknown variables, fields
// outside a variable and other sizes read as 0 and are not written.
#include "sim/firmware/bios_variable_service.h"

#include <cstring>

#include "sim/core/board.h"
#include "sim/firmware/firmware_layout.h"
#include "sim/core/received_log.h"
#include "sim/firmware/uefi_variables.h"

namespace sim {
namespace {

constexpr uint8_t kVariableServiceSmi = 0x90;
constexpr uint32_t kReadField = 0x80000006;
constexpr uint32_t kWriteField = 0x80000007;
constexpr size_t kRequestSize = 272;
constexpr size_t kNameOffset = 32;
constexpr size_t kNameCharacters = (kRequestSize - kNameOffset) / 2;

// FNV-1a over the name's characters and the GUID: the variable a received record names.
uint32_t VariableKey(const std::u16string& name, const EfiGuid& guid) {
    uint32_t h = 2166136261u;
    for (char16_t c : name) {
        h = (h ^ (c & 0xFFu)) * 16777619u;
        h = (h ^ (c >> 8)) * 16777619u;
    }
    for (uint8_t b : guid) h = (h ^ b) * 16777619u;
    return h;
}

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace
void BiosVariableService::Serve() {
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

    if (command != kReadField && command != kWriteField) return;  // not a request this service knows
    const bool read = command == kReadField;
    SimReceivedRecord received{SIM_RECEIVED_VARIABLE, VariableKey(name, guid), offset,
                               (read ? uint32_t{SIM_RECEIVED_READ} : 0u) | (size & 0xFF) << 8, 0, 0, data,
                               board_->NowUs()};
    if (board_->Fault(FaultKind::VariableServiceAbsent)) {  // the block stays as the caller left it
        received.outcome = 1;
        BoardReceived().Add(received);
        return;
    }

    UefiVariableStore& store = variables_;
    const bool validSize = size == 1 || size == 2 || size == 4;
    uint32_t answer = data;
    if (read) {
        answer = validSize ? store.ReadField(name, guid, offset, size).value_or(0) : 0;
    } else if (validSize) {
        store.WriteField(name, guid, offset, size, data);  // only the field's own bytes of the data word
    }
    received.value = answer;
    BoardReceived().Add(received);
    board_->Memory().Write(layout::kVariableBufferAddress + 8, &answer, 4);
}

void BiosVariableService::Attach(Board& board) {
    board_ = &board;
    board.Smi().Register(kVariableServiceSmi, [this](uint8_t, const KesmoRegisterImage&) { Serve(); });
}

}  // namespace sim
