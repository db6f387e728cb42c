/*
 * Formats debug text with a small printf of its own and hands it to the OS. FormatTraceV walks the
 * format once and sends the characters through a TraceWriter, which cuts the text at 127
 * characters. Callers share one static buffer, so a returned text lasts only until the next call.
 */
#include "platform/trace.h"

#include <cstdint>

#include "platform/os.h"

namespace {

char g_traceBuffer[kTraceBufferSize];

// A field this wide fills the whole buffer before its first digit (a number
// has at most 32 digits), so every wider field writes the same text.
constexpr unsigned kWidestField = kTraceBufferSize + 32;

// Writes into the buffer, keeping the last byte for the NUL.
class TraceWriter {
public:
    void Put(char c) {
        if (length_ < kTraceBufferSize - 1) g_traceBuffer[length_++] = c;
    }
    void Fill(char c, unsigned n) {
        while (n--) Put(c);
    }
    void Finish() { g_traceBuffer[length_] = '\0'; }

private:
    unsigned length_ = 0;
};

// The do-while gives 0 its one digit. 300 in base 16 comes out as C, 2, 1, and PutNumber writes it
// in reverse.
unsigned ToDigits(uint32_t value, unsigned base, char* digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    unsigned n = 0;
    do {
        digits[n++] = kDigits[value % base];
        value /= base;
    } while (value != 0);
    return n;  // least significant first
}

// The width counts digits without the sign: -5 at width 3 gives "-005" with zero fill, and with
// spaces the padding sits between the sign and the 5.
void PutNumber(TraceWriter& out, uint32_t magnitude, bool negative, unsigned base, char fill, unsigned width) {
    char digits[32];
    unsigned n = ToDigits(magnitude, base, digits);
    if (negative) out.Put('-');
    if (n < width) out.Fill(fill, width - n);
    while (n) out.Put(digits[--n]);
}

}  // namespace

const char* FormatTraceV(const char* format, va_list args) {
    if (format == nullptr) return "Null";
    TraceWriter out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p == '\n') {
            out.Put('\r');
            out.Put('\n');
            continue;
        }
        // A carriage return in the format is dropped because each newline brings its own; text
        // from %s and %c passes unchanged.
        if (*p == '\r') continue;
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        ++p;
        char fill = ' ';
        // For %08X the leading 0 picks the fill and 8 the width, so 0x1A prints as 0000001A.
        while (*p == '0') {
            fill = '0';
            ++p;
        }
        unsigned width = 0;
        bool widthGiven = false;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + static_cast<unsigned>(*p - '0');
            if (width > kWidestField) width = kWidestField;  // the count cannot overflow
            widthGiven = true;
            ++p;
        }
        if (!widthGiven) width = 1;
        switch (*p) {
        // A format ending inside a conversion stops here, since the loop's ++p would step past the
        // NUL.
        case '\0':
            out.Finish();
            return g_traceBuffer;
        case 'd': {
            int32_t v = static_cast<int32_t>(va_arg(args, uint32_t));
            // Negating as unsigned avoids signed overflow for INT32_MIN, whose magnitude is
            // 2147483648.
            uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            PutNumber(out, magnitude, v < 0, 10, fill, width);
            break;
        }
        case 'u':
            PutNumber(out, va_arg(args, uint32_t), false, 10, fill, width);
            break;
        case 'x':
        case 'X':
            PutNumber(out, va_arg(args, uint32_t), false, 16, fill, width);
            break;
        case 'c':
            out.Put(static_cast<char>(va_arg(args, uint32_t) & 0xFF));
            break;
        case 's': {
            const char* text = va_arg(args, const char*);
            // A null string writes nothing, and the width is not applied.
            for (; text != nullptr && *text != '\0'; ++text) out.Put(*text);
            break;
        }
        case '%':
            out.Put('%');
            break;
        default:
            break;  // unknown conversion: nothing written, nothing consumed
        }
    }
    out.Finish();
    return g_traceBuffer;
}

const char* FormatTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = FormatTraceV(format, args);
    va_end(args);
    return text;
}

// A line cut at the buffer's end loses its newline too.
void Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = FormatTraceV(format, args);
    va_end(args);
    os::OutputDebugString(text);
}
