// libFuzzer target for the trace formatter: a format and argument words from
// the input, checked against a small reference formatter. In the plug-in the
// formats are its own and every %s argument is one of its own strings, while
// number arguments are values read from devices; the call is built the same
// way, so that the only undefined behaviour left is the formatter's own:
// every argument is passed with the type its conversion reads (a word for
// d u x X c, a pointer to a NUL-terminated text of the input for s), and a
// format is cut before a conversion that would read past the arguments given.
//
// Input: byte 0 flags (bit 0: a null format), then kMaxArguments 32-bit
// little-endian argument words (missing bytes read as 0), then the format up
// to the first NUL, then the %s texts, each up to its NUL (missing texts are
// passed as null, which the formatter writes as nothing).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/trace.h"

namespace {

constexpr size_t kMaxArguments = 8;
constexpr size_t kLongestField = 100000;  // wider fields only fill more of what is cut anyway

enum class Kind : uint8_t { Word, Text };

struct Call {
    std::string format;
    size_t count = 0;  // arguments the format consumes
    Kind kinds[kMaxArguments] = {};
    uint32_t words[kMaxArguments] = {};
    const char* texts[kMaxArguments] = {};
};

// One conversion: "%", a run of "0" (zero fill), a decimal width (default 1), the conversion character.
struct Conversion {
    char fill = ' ';
    size_t width = 1;
    size_t end = 0;  // index of the conversion character; the format's size when it ends first
};

Conversion ParseConversion(const std::string& f, size_t percent) {
    Conversion c;
    size_t i = percent + 1;
    for (; i < f.size() && f[i] == '0'; ++i) c.fill = '0';
    bool widthGiven = false;
    size_t width = 0;
    for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
        width = width * 10 + static_cast<size_t>(f[i] - '0');
        if (width > kLongestField) width = kLongestField;
        widthGiven = true;
    }
    if (widthGiven) c.width = width;
    c.end = i;
    return c;
}

bool ConsumesArgument(char conversion) { return std::strchr("duxXcs", conversion) != nullptr && conversion != '\0'; }

void PutNumber(std::string& out, uint32_t magnitude, bool negative, unsigned base, const Conversion& c) {
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0);
    if (negative) out += '-';
    if (digits.size() < c.width) out.append(c.width - digits.size(), c.fill);
    out += digits;
}

// The whole text, without the 127-character cut.
std::string Reference(const Call& call) {
    const std::string& f = call.format;
    std::string out;
    size_t argument = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '\n') {
            out += "\r\n";
            continue;
        }
        if (f[i] == '\r') continue;
        if (f[i] != '%') {
            out += f[i];
            continue;
        }
        const Conversion c = ParseConversion(f, i);
        i = c.end;
        if (i == f.size()) break;
        switch (f[i]) {
        case 'd': {
            const uint32_t w = call.words[argument++];
            const bool negative = (w & 0x80000000u) != 0;
            PutNumber(out, negative ? 0u - w : w, negative, 10, c);
            break;
        }
        case 'u':
            PutNumber(out, call.words[argument++], false, 10, c);
            break;
        case 'x':
        case 'X':
            PutNumber(out, call.words[argument++], false, 16, c);
            break;
        case 'c':
            out += static_cast<char>(call.words[argument++] & 0xFF);
            break;
        case 's':
            if (const char* text = call.texts[argument++]) out += text;
            break;
        case '%':
            out += '%';
            break;
        default:
            break;
        }
    }
    return out;
}

// Decides each argument's type from the format, cutting it before a conversion past the last argument.
void PlanArguments(Call& call) {
    std::string& f = call.format;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        const size_t percent = i;
        i = ParseConversion(f, percent).end;
        if (i == f.size() || !ConsumesArgument(f[i])) continue;
        if (call.count == kMaxArguments) {
            f.resize(percent);
            return;
        }
        call.kinds[call.count++] = f[i] == 's' ? Kind::Text : Kind::Word;
    }
}

// Calls FormatTrace with exactly the planned arguments, each of the type its conversion reads.
template <class... Args>
const char* Invoke(const char* format, const Call& call, Args... args) {
    constexpr size_t i = sizeof...(Args);
    if constexpr (i == kMaxArguments) {
        return FormatTrace(format, args...);
    } else {
        if (i == call.count) return FormatTrace(format, args...);
        if (call.kinds[i] == Kind::Text) return Invoke(format, call, args..., call.texts[i]);
        return Invoke(format, call, args..., call.words[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool nullFormat = (data[0] & 1) != 0;
    size_t at = 1;
    Call call;
    uint32_t words[kMaxArguments] = {};
    for (size_t n = 0; n < kMaxArguments; ++n)
        for (size_t b = 0; b < 4; ++b, ++at)
            if (at < size) words[n] |= uint32_t{data[at]} << (8 * b);

    // The format and the texts, each NUL-terminated in storage of our own.
    std::string rest(reinterpret_cast<const char*>(data) + (at < size ? at : size), at < size ? size - at : 0);
    const size_t formatEnd = rest.find('\0');
    call.format = rest.substr(0, formatEnd);
    std::string texts[kMaxArguments];
    size_t textCount = 0;
    for (size_t p = formatEnd; p != std::string::npos && textCount < kMaxArguments;) {
        const size_t next = rest.find('\0', p + 1);
        texts[textCount++] = rest.substr(p + 1, next == std::string::npos ? std::string::npos : next - p - 1);
        p = next;
    }

    if (nullFormat) {
        if (std::strcmp(FormatTrace(nullptr, words[0], words[1]), "Null") != 0) std::abort();
        return 0;
    }

    PlanArguments(call);
    size_t nextText = 0;
    for (size_t i = 0; i < call.count; ++i) {
        call.words[i] = words[i];
        if (call.kinds[i] == Kind::Text) call.texts[i] = nextText < textCount ? texts[nextText++].c_str() : nullptr;
    }

    const char* text = Invoke(call.format.c_str(), call);
    // The text ends inside the 128-byte buffer, no longer than 127 characters,
    // and is the reference text as far as it fits.
    if (text == nullptr || std::memchr(text, 0, kTraceBufferSize) == nullptr) std::abort();
    std::string expected = Reference(call);
    if (expected.size() > kTraceBufferSize - 1) expected.resize(kTraceBufferSize - 1);
    if (std::memcmp(text, expected.data(), expected.size()) != 0 || text[expected.size()] != '\0') std::abort();
    return 0;
}
