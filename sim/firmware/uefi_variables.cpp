// The variable store device and its persistence.
#include "sim/firmware/uefi_variables.h"

#include <stdexcept>

#include "sim/core/board.h"
#include "sim/core/machine.h"

namespace sim {

EfiGuid ParseGuid(std::string_view text) {
    // 8-4-4-4-12 hex digits; the first three groups are stored little-endian.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        throw std::invalid_argument("malformed GUID");
    auto hex = [&](size_t at) -> uint8_t {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            throw std::invalid_argument("malformed GUID");
        };
        return static_cast<uint8_t>(digit(text[at]) << 4 | digit(text[at + 1]));
    };
    EfiGuid g{};
    for (int i = 0; i < 4; ++i) g[3 - i] = hex(2 * i);
    for (int i = 0; i < 2; ++i) g[5 - i] = hex(9 + 2 * i);
    for (int i = 0; i < 2; ++i) g[7 - i] = hex(14 + 2 * i);
    g[8] = hex(19);
    g[9] = hex(21);
    for (int i = 0; i < 6; ++i) g[10 + i] = hex(24 + 2 * i);
    return g;
}

std::u16string Utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::optional<uint32_t> UefiVariableStore::ReadField(std::u16string_view name, const EfiGuid& guid, uint32_t offset,
                                                     uint32_t size) const {
    const UefiVariable* v = Find(name, guid);
    if (v == nullptr || size == 0 || size > 4 || offset > v->data.size() || v->data.size() - offset < size)
        return std::nullopt;
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i) value |= uint32_t{v->data[offset + i]} << (8 * i);
    return value;
}

bool UefiVariableStore::WriteField(std::u16string_view name, const EfiGuid& guid, uint32_t offset, uint32_t size,
                                   uint32_t value) {
    const UefiVariable* v = Find(name, guid);
    if (v == nullptr || size == 0 || size > 4 || offset > v->data.size() || v->data.size() - offset < size)
        return false;
    std::vector<uint8_t> data = v->data;
    for (uint32_t i = 0; i < size; ++i) data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    Set(name, guid, v->attributes, std::move(data));
    return true;
}

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class Reader {
public:
    explicit Reader(std::span<const uint8_t> in) : in_(in) {}
    bool U32(uint32_t& v) {
        if (in_.size() - pos_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{in_[pos_ + i]} << (8 * i);
        pos_ += 4;
        return true;
    }
    bool Bytes(uint8_t* out, size_t n) {
        if (in_.size() - pos_ < n) return false;
        std::copy(in_.begin() + static_cast<long>(pos_), in_.begin() + static_cast<long>(pos_ + n), out);
        pos_ += n;
        return true;
    }
    bool Done() const { return pos_ == in_.size(); }

private:
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
};

}  // namespace

UefiVariableStore& BoardVariables() {
    return Board::Instance().Devices().variables;
}

std::vector<uint8_t> UefiVariableStoreDevice::SaveState() const {
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(variables_.size()));
    for (const auto& v : variables_) {
        out.insert(out.end(), v.guid.begin(), v.guid.end());
        PutU32(out, v.attributes);
        PutU32(out, static_cast<uint32_t>(v.name.size()));
        for (char16_t c : v.name) {
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
        }
        PutU32(out, static_cast<uint32_t>(v.data.size()));
        out.insert(out.end(), v.data.begin(), v.data.end());
    }
    return out;
}

bool UefiVariableStoreDevice::Parse(std::span<const uint8_t> in, std::vector<UefiVariable>& loaded) {
    Reader r(in);
    uint32_t count = 0;
    if (!r.U32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        UefiVariable v;
        uint32_t nameLength = 0, dataLength = 0;
        if (!r.Bytes(v.guid.data(), v.guid.size()) || !r.U32(v.attributes) || !r.U32(nameLength) ||
            nameLength > in.size())
            return false;
        for (uint32_t c = 0; c < nameLength; ++c) {
            uint8_t bytes[2];
            if (!r.Bytes(bytes, 2)) return false;
            v.name.push_back(static_cast<char16_t>(bytes[0] | bytes[1] << 8));
        }
        if (!r.U32(dataLength) || dataLength > in.size()) return false;
        v.data.resize(dataLength);
        if (!r.Bytes(v.data.data(), dataLength)) return false;
        loaded.push_back(std::move(v));
    }
    return r.Done();
}

}  // namespace sim
