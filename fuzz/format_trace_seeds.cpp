// Seeds of the trace formatter: the plug-in's own kinds of lines, fields as
// wide as the buffer and wider, texts that run past the end, a line feed
// where only its carriage return fits, formats that stop inside a conversion.
#include <initializer_list>
#include <string>

#include "replay_seeds.h"

namespace {

// Flags, eight argument words, the format, then the %s texts, each NUL-terminated.
std::vector<uint8_t> Seed(std::initializer_list<uint32_t> words, const std::string& format,
                          std::initializer_list<std::string> texts = {}, uint8_t flags = 0) {
    std::vector<uint8_t> s{flags};
    for (const uint32_t w : words)
        for (int b = 0; b < 4; ++b) s.push_back(static_cast<uint8_t>(w >> (8 * b)));
    s.resize(1 + 4 * 8, 0);
    s.insert(s.end(), format.begin(), format.end());
    for (const std::string& t : texts) {
        s.push_back(0);
        s.insert(s.end(), t.begin(), t.end());
    }
    return s;
}

}  // namespace

ReplaySeeds TargetSeeds() {
    ReplaySeeds seeds;
    const std::string longText(200, 'T');
    for (auto s : {
             Seed({0x600A0}, "to initialize item %08X\n"),
             Seed({0, 0xAB, 0xFFFFFFF4}, "%X %x %d"),
             Seed({0x80000000, 0x7FFFFFFF, 0xFFFFFFFF}, "%d %d %u %012d"),
             Seed({0x8086}, "IGD Present = 0x%x.\n"),
             Seed({}, "C_MISC_VOLTAGE::GetItem Start...\n"),
             Seed({}, "a\nb\rc"),
             Seed({'A', 0, 'z'}, "[%c][%c][%c]"),
             Seed({1, 2}, "%s=%u %s=%u", {"first", "second"}),
             Seed({}, "%s|%s|%s", {"only one"}),  // the texts run out: null arguments
             Seed({}, "%s", {longText}),
             Seed({5}, "%127d|%128d|%129X|%4294967296u|%99999999999999999999x"),
             Seed({0x6A000}, "%99999999999999999999x"),  // a field past the buffer, then digits
             Seed({12345}, "%200u"),
             Seed({7}, "%0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000005u"),
             Seed({}, "100%% %q %-5d %"),
             Seed({}, "%0"),
             Seed({}, "%012"),
             Seed({1, 2, 3, 4, 5, 6, 7, 8, 9}, "%u%u%u%u%u%u%u%u%u%u"),  // more conversions than arguments
             Seed({}, std::string(126, 'x') + "\n"),                     // room for the carriage return only
             Seed({}, std::string(300, '\n')),
             Seed({0xDEADBEEF}, "ignored", {}, 1),                       // a null format
         })
        seeds.inputs.push_back(s);
    static constexpr char kFavoured[] = "%0123456789duxXcs\n\r";
    seeds.favoured = std::string_view(kFavoured, sizeof kFavoured);  // with the NUL that ends a format
    return seeds;
}
