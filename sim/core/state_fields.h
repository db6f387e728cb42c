// The fields of a device's live section in a state file: what a running
// machine holds in the device's registers until it loses power. One function
// per device walks its fields in a fixed order, for a save and for a load
// alike; every field is a fixed-width little-endian integer, so the section's
// bytes are the same whatever compiler or processor built the board.
#pragma once
#include <cstddef>
#include <cstdint>
#include <array>
#include <span>
#include <type_traits>
#include <vector>

namespace sim {

class StateFields {
public:
    enum class Mode { Save, Check, Load };

    // Appends the fields it is walked over to `out`.
    explicit StateFields(std::vector<uint8_t>& out) : mode_(Mode::Save), out_(&out) {}
    // Reads them from `in`: Check only looks whether they fit, Load takes them.
    StateFields(std::span<const uint8_t> in, Mode mode) : mode_(mode), in_(in) {}

    // Also gives, in `content`, the section's bytes with every transient field zero: what tells
    // whether a device changed other than by the passing of time or by the traffic through it.
    void KeepContent(std::vector<uint8_t>& content) { content_ = &content; }

    // A load walk that has found every field so far of its form (the section was checked whole first).
    bool Loading() const { return mode_ == Mode::Load && fits_; }

    // An unsigned or signed integer of its own width, an enumeration as its underlying type, or a
    // bool as one byte (0 or 1).
    template <typename T>
    void Field(T& value) {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>);
        if constexpr (std::is_same_v<T, bool>) {
            Below(value, 2);
        } else if constexpr (std::is_enum_v<T>) {
            auto raw = static_cast<std::underlying_type_t<T>>(value);
            Field(raw);
            if (mode_ == Mode::Load && fits_) value = static_cast<T>(raw);
        } else {
            using U = std::make_unsigned_t<T>;
            U u = static_cast<U>(value);
            Raw(u);
            if (mode_ == Mode::Load && fits_) value = static_cast<T>(u);
        }
    }
    // A field that changes with time or with every access rather than by a setting: the board's
    // clock, an energy counter, a reply or transfer register, an index latch. It is kept like any
    // other; a state whose only change is in such fields holds the same board.
    template <typename T>
    void Transient(T& value) {
        transient_ = true;
        Field(value);
        transient_ = false;
    }
    template <typename T, size_t N>
    void Fields(std::array<T, N>& values) {
        for (T& v : values) Field(v);
    }
    // A field that holds one of `count` values (a bool's two, an enumeration's, a percentage's
    // 101): anything else does not fit.
    template <typename T>
    void Below(T& value, uint64_t count) {
        if constexpr (std::is_enum_v<T> || std::is_same_v<T, bool>) {
            static_assert(sizeof(T) == 1);
            uint8_t byte = static_cast<uint8_t>(value);
            Raw(byte);
        } else {
            std::make_unsigned_t<T> u = static_cast<std::make_unsigned_t<T>>(value);
            Raw(u);
        }
        if (mode_ != Mode::Save && last_ >= count) fits_ = false;
        if (mode_ == Mode::Load && fits_) value = static_cast<T>(last_);
    }
    // A fact of the board the section was saved on (which parts it has), which this board must share.
    void Same(uint8_t fact) {
        uint8_t byte = fact;
        Raw(byte);
        if (mode_ != Mode::Save && last_ != fact) fits_ = false;
    }
    // Whether the walk read exactly the section's bytes, each field of its form.
    bool Fit() const { return fits_ && (mode_ == Mode::Save || used_ == in_.size()); }

private:
    template <typename U>
    void Raw(U& u) {
        if (mode_ == Mode::Save) {
            for (size_t i = 0; i < sizeof(U); ++i) out_->push_back(static_cast<uint8_t>(uint64_t{u} >> (8 * i)));
            Content(u);
            return;
        }
        if (!fits_ || in_.size() - used_ < sizeof(U)) {
            fits_ = false;
            last_ = 0;
            return;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(U); ++i) v |= uint64_t{in_[used_ + i]} << (8 * i);
        used_ += sizeof(U);
        last_ = v;
        Content(static_cast<U>(v));
        u = static_cast<U>(v);  // a copy: the caller's field changes only in a load
    }

    template <typename U>
    void Content(U u) {
        if (content_ == nullptr) return;
        for (size_t i = 0; i < sizeof(U); ++i)
            content_->push_back(transient_ ? 0 : static_cast<uint8_t>(uint64_t{u} >> (8 * i)));
    }

    Mode mode_;
    std::vector<uint8_t>* out_ = nullptr;
    std::vector<uint8_t>* content_ = nullptr;
    bool transient_ = false;
    std::span<const uint8_t> in_;
    size_t used_ = 0;
    uint64_t last_ = 0;  // the raw value of the field read last
    bool fits_ = true;
};

}  // namespace sim
