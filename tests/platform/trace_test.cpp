/*
 * Pins down the text FormatTrace produces: its conversions, its line ends and its limit of 127
 * characters. Most cases are rows of one table run by a parameterised test; the rest cover
 * strings, a null format, overlong output and the shared result buffer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/trace.h"

namespace {

struct TraceCase {
    // Both words are passed for every row, used or not; signed inputs are cast to their bit
    // pattern.
    const char* format;
    uint32_t a, b;
    const char* expected;
};

class FormatTraceTable : public ::testing::TestWithParam<TraceCase> {};

TEST_P(FormatTraceTable, FormatsAsTheTraceReaderExpects) {
    const TraceCase& c = GetParam();
    EXPECT_EQ(std::string(FormatTrace(c.format, c.a, c.b)), c.expected) << "format: " << c.format;
}

// Some rows differ from printf: %x prints capitals, and a zero-filled width counts digits without
// the sign, so -12 under %05d gives -00012. %c takes the low byte, so 0x141 prints A. A carriage
// return is dropped and a newline becomes a pair, which keeps an existing pair from doubling.
INSTANTIATE_TEST_SUITE_P(
    Conversions, FormatTraceTable,
    ::testing::Values(
        TraceCase{"%08X", 0x600A0, 0, "000600A0"}, TraceCase{"%X", 0, 0, "0"}, TraceCase{"%x", 0xAB, 0, "AB"},
        TraceCase{"%d", static_cast<uint32_t>(-12), 0, "-12"}, TraceCase{"%u", 0xFFFFFFFF, 0, "4294967295"},
        TraceCase{"%d", 0x80000000, 0, "-2147483648"}, TraceCase{"%5d", 42, 0, "   42"},
        TraceCase{"%05d", static_cast<uint32_t>(-12), 0, "-00012"}, TraceCase{"%2X", 0x1234, 0, "1234"},
        TraceCase{"[%c]", 0x141, 0, "[A]"}, TraceCase{"%3c|", 'z', 0, "z|"},
        TraceCase{"%d%%", 50, 0, "50%"}, TraceCase{"a%qb%d", 7, 0, "ab7"},  // unknown: nothing written or consumed
        TraceCase{"tail %", 1, 0, "tail "}, TraceCase{"tail %08", 1, 0, "tail "},
        TraceCase{"a\nb", 0, 0, "a\r\nb"}, TraceCase{"a\r\nb", 0, 0, "a\r\nb"}, TraceCase{"\r", 0, 0, ""},
        TraceCase{"Reg50 = 0x%x.\n", 0x1F, 0, "Reg50 = 0x1F.\r\n"},
        TraceCase{"%u-%u", 1, 2, "1-2"}));

TEST(FormatTrace, StringConversionIsNeverFilled) {
    EXPECT_EQ(std::string(FormatTrace("<%10s>", "abc")), "<abc>");
    EXPECT_EQ(std::string(FormatTrace("<%s>", static_cast<const char*>(nullptr))), "<>");
}

TEST(FormatTrace, NullFormatGivesNull) { EXPECT_EQ(std::string(FormatTrace(nullptr)), "Null"); }

TEST(FormatTrace, OutputStopsAt127Characters) {
    const std::string longText(300, 'x');
    const char* out = FormatTrace("%s", longText.c_str());
    EXPECT_EQ(std::string(out), std::string(127, 'x'));
    // A huge field width cannot push past the buffer either.
    EXPECT_EQ(std::string(FormatTrace("%0999999X", 1u)).size(), 127u);
    // The limit applies after expansion: 200 newlines would need 400 characters.
    EXPECT_EQ(std::string(FormatTrace(std::string(200, '\n').c_str())).size(), 127u);
}

TEST(FormatTrace, AFieldWiderThanTheBufferIsFilledBeforeItsDigits) {
    struct Case {
        const char* format;
        uint32_t value;
        std::string expected;
    };
    // Fill comes first and the digits get what room is left. For %128u that is 123 blanks and four
    // of the five digits; for %200u the blanks use up everything. The width 4294967296 is 2 to the
    // 32nd and must not wrap to 0.
    const Case cases[] = {
        {"%127u", 12345, std::string(122, ' ') + "12345"},  // fits exactly
        {"%128u", 12345, std::string(123, ' ') + "1234"},
        {"%200u", 12345, std::string(127, ' ')},
        {"%0150X", 0xABCDEF, std::string(127, '0')},
        {"%4294967296d", static_cast<uint32_t>(-5), "-" + std::string(126, ' ')},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(FormatTrace(c.format, c.value)), c.expected) << c.format;
}

TEST(FormatTrace, EveryCallOverwritesTheOneStaticBuffer) {
    const char* first = FormatTrace("one");
    const char* second = FormatTrace("two");
    // Same address both times, so a caller must copy a result before the next call.
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(first), "two");
}

}  // namespace
