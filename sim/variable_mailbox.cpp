/*
 * Keeps variables in a map keyed by GUID and name, and serves the get and set requests that a
 * program places in memory and announces with an SMI command. Serve reads the command block,
 * passes the request's address to Get or Set, and writes the outcome back over the block.
 * SaveState and LoadState turn the same map into bytes and back, while the free functions at the
 * end reach the board's device directly, without the memory protocol.
 */
#include "sim/variable_mailbox.h"

#include <cstring>
#include <map>
#include <utility>

#include "sim/board.h"

namespace sim {

using namespace var_mailbox;

class VariableMailbox : public Device {
public:
    using Key = std::pair<std::string, std::u16string>;  // GUID bytes, name
    struct Variable {
        uint32_t attributes;
        std::vector<uint8_t> data;
    };

    const char* Name() const override { return "variable-mailbox"; }
    void Attach(Board& board) override {
        board_ = &board;
        // The wrapper's setup data as the BIOS installs it by default.
        vars_[KeyOf(kWrapperSetupGuid, u"AmiWrapperSetup")] = {7, {0x01, 0x00, 0x00, 0x05}};
        board.Smi().Register(kCommand, [this](uint8_t, const KesmoRegisterImage& r) { Serve(r); });
    }
    std::vector<uint8_t> SaveState() const override;
    bool LoadState(const std::vector<uint8_t>& data) override;

    static Key KeyOf(const uint8_t guid[16], const std::u16string& name) {
        // The explicit length of 16 keeps zero bytes inside the GUID; without it the string would
        // end at the first one.
        return {std::string(reinterpret_cast<const char*>(guid), 16), name};
    }
    std::map<Key, Variable> vars_;
    // While set, Serve returns before counting or writing anything, so the command block stays as
    // the caller left it.
    bool unanswered_ = false;
    Stats stats_{};

private:
    // The first word carries the command in its low byte and the operation in the next; the
    // request's address follows at +4. The answer clears the low byte and puts either the
    // operation (success) or the status (failure) in the second, so the flag at +24 is what tells
    // the two apart.
    void Serve(const KesmoRegisterImage& r) {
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

    // Reads the request block; false for addresses that lead nowhere or an unterminated name.
    bool ReadRequest(uint32_t at, uint8_t guid[16], std::u16string& name, uint32_t field[4]) {
        uint8_t q[32];
        if (!board_->Memory().Read(at, q, sizeof q)) return false;
        std::memcpy(guid, q, 16);
        std::memcpy(field, q + 16, 16);  // name address, attributes, size, data address
        // All 512 bytes are asked for up front, room for 255 characters and the terminator. The
        // caller must pass an empty name, because characters are appended to it; a name with no
        // characters is refused.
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

    uint8_t Get(uint32_t at) {
        ++stats_.gets;
        uint8_t guid[16];
        std::u16string name;
        uint32_t f[4];
        if (!ReadRequest(at, guid, name, f)) return kInvalidParameter;
        auto it = vars_.find(KeyOf(guid, name));
        if (it == vars_.end()) return kNotFound;
        const auto& v = it->second;
        const uint32_t size = static_cast<uint32_t>(v.data.size());
        // The needed size goes back into the request's size field, so the caller can retry with a
        // larger buffer. Asking for the 4-byte default variable with size 2 writes 4 at +24 and
        // copies no data.
        if (f[2] < size) {
            board_->Memory().Write(at + 24, &size, 4);
            return kBufferTooSmall;
        }
        uint8_t* out = board_->Memory().Resolve(f[3], size);
        // A variable without data needs no buffer, so a null address is accepted for it.
        if (out == nullptr && size != 0) return kInvalidParameter;
        if (size) std::memcpy(out, v.data.data(), size);
        board_->Memory().Write(at + 20, &v.attributes, 4);
        board_->Memory().Write(at + 24, &size, 4);
        return 0;
    }

    uint8_t Set(uint32_t at) {
        ++stats_.sets;
        uint8_t guid[16];
        std::u16string name;
        uint32_t f[4];
        if (!ReadRequest(at, guid, name, f)) return kInvalidParameter;
        const uint32_t attributes = f[1], size = f[2];
        // Size 0 or attributes 0 means delete, decided before the data address is looked at;
        // deleting an unknown variable reports kNotFound.
        if (size == 0 || attributes == 0) return vars_.erase(KeyOf(guid, name)) ? 0 : kNotFound;
        if (size > kMaxData) return kInvalidParameter;
        const uint8_t* in = board_->Memory().Resolve(f[3], size);
        if (in == nullptr) return kInvalidParameter;
        // Replaces an existing variable whole, attributes included, and copies the data so the
        // caller may reuse its buffer.
        vars_[KeyOf(guid, name)] = {attributes, std::vector<uint8_t>(in, in + size)};
        return 0;
    }

    Board* board_ = nullptr;
};

namespace {
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Expects pos to be at most in.size(), or the unsigned subtraction would wrap and pass the check.
// On failure pos stays where it was.
bool GetU32(const std::vector<uint8_t>& in, size_t& pos, uint32_t& v) {
    if (in.size() - pos < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{in[pos + i]} << (8 * i);
    pos += 4;
    return true;
}
}  // namespace

// Per variable: GUID (16), name length (u32, characters), name (UTF-16), attributes, data length, data.
std::vector<uint8_t> VariableMailbox::SaveState() const {
    // Only the variables are saved, not the stats or the unanswered_ flag. The default variable,
    // with 15 characters and 4 data bytes, takes 16 + 4 + 30 + 4 + 4 + 4 = 62 bytes.
    std::vector<uint8_t> out;
    for (const auto& [key, v] : vars_) {
        out.insert(out.end(), key.first.begin(), key.first.end());
        PutU32(out, static_cast<uint32_t>(key.second.size()));
        for (char16_t c : key.second) {
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
        }
        PutU32(out, v.attributes);
        PutU32(out, static_cast<uint32_t>(v.data.size()));
        out.insert(out.end(), v.data.begin(), v.data.end());
    }
    if (out.empty()) out.push_back(0);  // an empty store is still a state: one pad byte
    return out;
}

bool VariableMailbox::LoadState(const std::vector<uint8_t>& in) {
    // Parsed into a local map and moved over at the end, so malformed input returns false with the
    // current variables untouched.
    std::map<Key, Variable> vars;
    size_t pos = 0;
    // One leftover byte ends the loop, which is how the pad byte of an empty store loads as no
    // variables; a record takes at least 28 bytes.
    while (in.size() - pos > 1) {
        if (in.size() - pos < 16) return false;
        std::string guid(in.begin() + static_cast<long>(pos), in.begin() + static_cast<long>(pos + 16));
        pos += 16;
        uint32_t chars = 0, attributes = 0, length = 0;
        // Halves the bytes left instead of doubling chars, which could wrap in 32 bits: 0x80000000
        // characters would become 0 bytes and pass.
        if (!GetU32(in, pos, chars) || (in.size() - pos) / 2 < chars) return false;
        std::u16string name;
        for (uint32_t i = 0; i < chars; ++i, pos += 2) name.push_back(static_cast<char16_t>(in[pos] | in[pos + 1] << 8));
        if (!GetU32(in, pos, attributes) || !GetU32(in, pos, length) || in.size() - pos < length) return false;
        vars[{guid, name}] = {attributes, std::vector<uint8_t>(in.begin() + static_cast<long>(pos),
                                                               in.begin() + static_cast<long>(pos + length))};
        pos += length;
    }
    vars_ = std::move(vars);
    return true;
}

bool MailboxVariable(const uint8_t guid[16], const std::u16string& name, std::vector<uint8_t>& data,
                     uint32_t* attributes) {
    auto* m = Board::Instance().Find<VariableMailbox>();
    // On either failure the caller's data and attributes keep their old values.
    if (m == nullptr) return false;
    auto it = m->vars_.find(VariableMailbox::KeyOf(guid, name));
    if (it == m->vars_.end()) return false;
    data = it->second.data;
    if (attributes) *attributes = it->second.attributes;
    return true;
}
void SetMailboxVariable(const uint8_t guid[16], const std::u16string& name, const std::vector<uint8_t>& data,
                        uint32_t attributes) {
    // Unlike Set, this applies no size limit, and empty data is stored as an empty variable rather
    // than deleting it. Without a mailbox on the board nothing happens.
    if (auto* m = Board::Instance().Find<VariableMailbox>()) m->vars_[VariableMailbox::KeyOf(guid, name)] = {attributes, data};
}
bool DeleteMailboxVariable(const uint8_t guid[16], const std::u16string& name) {
    auto* m = Board::Instance().Find<VariableMailbox>();
    return m && m->vars_.erase(VariableMailbox::KeyOf(guid, name)) != 0;
}
void SetMailboxUnanswered(bool on) {
    if (auto* m = Board::Instance().Find<VariableMailbox>()) m->unanswered_ = on;
}
const Stats* MailboxStats() {
    auto* m = Board::Instance().Find<VariableMailbox>();
    // Points at the device's own counters, so later requests show through it; null when the board
    // has no mailbox.
    return m ? &m->stats_ : nullptr;
}

}  // namespace sim

using sim::VariableMailbox;
SIM_DEVICE(VariableMailbox, 22);
