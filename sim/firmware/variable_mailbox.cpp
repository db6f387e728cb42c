#include "sim/firmware/variable_mailbox.h"

#include <cstring>
#include <string>
#include <vector>

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/firmware/uefi_variables.h"

namespace sim {

using namespace var_mailbox;

void SetMailboxUnanswered(bool on) {
    Board::Instance().Devices().variableMailbox.unanswered_ = on;
}
const Stats* MailboxStats() {
    return &Board::Instance().Devices().variableMailbox.stats_;
}

void VariableMailbox::Attach(Board& board) {
    board_ = &board;
    board.Smi().Register(kCommand, [this](uint8_t, const KesmoRegisterImage& r) { Serve(r); });
}

void VariableMailbox::Serve(const KesmoRegisterImage& r) {
    const uint64_t cmd = r.word[kCommandWord];
    uint32_t word0 = 0, requestAt = 0;
    if (!board_->Memory().Read(cmd, &word0, 4) || !board_->Memory().Read(cmd + 4, &requestAt, 4)) return;
    if ((word0 & 0xFF) != kCommand || unanswered_) return;
    ++stats_.requests;
    const uint8_t op = static_cast<uint8_t>(word0 >> 8);
    const uint8_t status = op == kOpGet ? Get(requestAt) : op == kOpSet ? Set(requestAt) : kUnsupported;
    const uint32_t answer = status == 0 ? (uint32_t{op} << 8) : (uint32_t{status} << 8);
    const uint32_t flag = status == 0 ? 0 : 1;
    if (status != 0) ++stats_.errors;
    board_->Memory().Write(cmd, &answer, 4);
    board_->Memory().Write(cmd + 24, &flag, 4);
}

bool VariableMailbox::ReadRequest(uint32_t at, EfiGuid& guid, std::u16string& name, uint32_t field[4]) {
    uint8_t q[32];
    if (!board_->Memory().Read(at, q, sizeof q)) return false;
    std::memcpy(guid.data(), q, 16);
    std::memcpy(field, q + 16, 16);  // name address, attributes, size, data address
    const uint8_t* n = board_->Memory().Resolve(field[0], 512);
    if (n == nullptr) return false;
    for (uint32_t i = 0; i < 256; ++i) {
        char16_t c;
        std::memcpy(&c, n + 2 * i, 2);
        if (c == 0) return !name.empty();
        name.push_back(c);
    }
    return false;
}

uint8_t VariableMailbox::Get(uint32_t at) {
    ++stats_.gets;
    EfiGuid guid;
    std::u16string name;
    uint32_t f[4];
    if (!ReadRequest(at, guid, name, f)) return kInvalidParameter;
    const UefiVariable* v = variables_.Find(name, guid);
    if (v == nullptr) return kNotFound;
    const uint32_t size = static_cast<uint32_t>(v->data.size());
    if (f[2] < size) {
        board_->Memory().Write(at + 24, &size, 4);
        return kBufferTooSmall;
    }
    uint8_t* out = board_->Memory().Resolve(f[3], size);
    if (out == nullptr && size != 0) return kInvalidParameter;
    if (size) std::memcpy(out, v->data.data(), size);
    board_->Memory().Write(at + 20, &v->attributes, 4);
    board_->Memory().Write(at + 24, &size, 4);
    return 0;
}

uint8_t VariableMailbox::Set(uint32_t at) {
    ++stats_.sets;
    EfiGuid guid;
    std::u16string name;
    uint32_t f[4];
    if (!ReadRequest(at, guid, name, f)) return kInvalidParameter;
    const uint32_t attributes = f[1], size = f[2];
    UefiVariableStore& store = variables_;
    if (size == 0 || attributes == 0) {
        if (store.Find(name, guid) == nullptr) return kNotFound;
        store.Set(name, guid, attributes, {});
        return 0;
    }
    if (size > kMaxData) return kInvalidParameter;
    const uint8_t* in = board_->Memory().Resolve(f[3], size);
    if (in == nullptr) return kInvalidParameter;
    store.Set(name, guid, attributes, std::vector<uint8_t>(in, in + size));
    return 0;
}

}  // namespace sim
