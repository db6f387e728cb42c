#include "host/tunectl/physical_unit.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace {

using Form = PhysicalUnit::Form;

constexpr PhysicalUnit kRatio{Form::Ratio, "", "", 0, 0};
constexpr PhysicalUnit kMegahertzFromKilohertz{Form::Quantity, "MHz", "Hz", 3, 6};
constexpr PhysicalUnit kKilohertzFromTensOfKilohertz{Form::Quantity, "kHz", "Hz", 4, 3};
constexpr PhysicalUnit kKilohertz{Form::Quantity, "kHz", "Hz", 3, 3};
constexpr PhysicalUnit kMillivoltsFromTensOfMicrovolts{Form::Quantity, "mV", "V", -5, -3};
constexpr PhysicalUnit kMillivolts{Form::Quantity, "mV", "V", -3, -3};
constexpr PhysicalUnit kMilliamperes{Form::Quantity, "mA", "A", -3, -3};
constexpr PhysicalUnit kWatts{Form::Quantity, "W", "W", 0, 0};
constexpr PhysicalUnit kWattsFromMilliwatts{Form::Quantity, "W", "W", -3, 0};
constexpr PhysicalUnit kRatioBins{Form::Quantity, "bins", "", 0, 0};

constexpr int kAnyScale = -1;

// Which items' physical values are in which unit: the id under a mask, and the scale code of
// `minimum` where it tells the size of the unit. The first row that matches decides.
struct UnitRow {
    uint32_t idMask, idValue;
    int scale;
    PhysicalUnit unit;
};
constexpr UnitRow kUnitRows[] = {
    {0xFFFFFFFF, 0x03010060, kAnyScale, kRatio},                  // "CPU Graphics Frequency": a ratio
    {0xFFFFFFFF, 0x030600F9, kAnyScale, kRatio},                  // the core and cache ratios
    {0xFFFFFFFF, 0x03060013, kAnyScale, kRatio},
    {0xFFFFFFFF, 0x03060015, kAnyScale, kRatio},
    {0xFFFFFFFF, 0x030600FD, kAnyScale, kRatio},
    {0xFFFFFFFF, 0x03060F0A, kAnyScale, kRatioBins},              // "AVX Offset": ratio bins below the core's
    {0x00FF0000, 0x00010000, 0xFF, kMegahertzFromKilohertz},      // the base clock, in kHz
    {0xFFFF0000, 0x0E010000, 0x00, kKilohertzFromTensOfKilohertz},  // fixed VRM switching frequencies
    {0xFFFF0000, 0x03020000, 0xFE, kMillivoltsFromTensOfMicrovolts},
    {0xFFFF0000, 0x03020000, 0x00, kMillivolts},                  // the regulator's core and graphics outputs
    {0xFFFFFFFF, 0x030E0010, kAnyScale, kMillivolts},             // the PMIC outputs
    {0xFFFFFFFF, 0x030E0014, kAnyScale, kMillivolts},
    {0xFFFFFFFF, 0x030E0016, kAnyScale, kMillivolts},
    {0xFFFFFFFF, 0x030E0017, kAnyScale, kMillivolts},
    {0xFFFFFFFF, 0x030E0018, kAnyScale, kMillivolts},
    {0xFFFFFFFF, 0x030E0020, kAnyScale, kKilohertz},
    {0xFFFFFFFF, 0x030E0021, kAnyScale, kKilohertz},
    {0xFFFFFFFF, 0x030E0023, kAnyScale, kKilohertz},
    {0xFFFFFFFF, 0x030E0025, kAnyScale, kMilliamperes},
    {0xFFFFFFFF, 0x0B060081, kAnyScale, kWatts},                  // "PPT Limit[W]", whole watts
    {0xFFFFFFFF, 0x0B060082, 0xFF, kWattsFromMilliwatts},         // "PPT Value[W]"
};

int64_t PowerOfTen(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A decimal number with an optional sign and fraction: its digits as an integer and the power of
// ten they are counted in ("-1.25" is -125 and -2). Whatever follows is left in `rest`.
bool ParseDecimal(std::string_view text, int64_t& mantissa, int& exponent, std::string_view& rest) {
    size_t i = 0;
    const bool negative = i < text.size() && (text[i] == '-' || text[i] == '+') && text[i++] == '-';
    mantissa = 0;
    exponent = 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        if (mantissa > INT64_MAX / 100) return false;  // far beyond any item's range
        mantissa = mantissa * 10 + (c - '0');
        if (point) --exponent;
        digits = true;
    }
    if (!digits) return false;
    if (negative) mantissa = -mantissa;
    rest = text.substr(i);
    return true;
}

// The power of ten an SI prefix stands for.
std::optional<int> PrefixExponent(std::string_view prefix) {
    if (prefix.empty()) return 0;
    if (prefix == "k" || prefix == "K") return 3;
    if (prefix == "M") return 6;
    if (prefix == "G") return 9;
    if (prefix == "m") return -3;
    if (prefix == "u" || prefix == "\xC2\xB5") return -6;  // u or the micro sign
    return std::nullopt;
}

}  // namespace

std::optional<PhysicalUnit> UnitOf(const ItemDescriptor& d) {
    if (d.step == 0 || d.count <= 0 || d.options != nullptr) return std::nullopt;
    const int scale = static_cast<int>(d.minimum >> 24);
    for (const UnitRow& row : kUnitRows)
        if ((d.id & row.idMask) == row.idValue && (row.scale == kAnyScale || row.scale == scale)) return row.unit;
    return std::nullopt;
}

std::string PhysicalValueText(const PhysicalUnit& unit, int64_t physical) {
    if (unit.form == Form::Ratio) return "ratio " + std::to_string(physical);
    const int decimals = unit.shownExponent - unit.exponent;
    std::string number;
    if (decimals <= 0) {
        number = std::to_string(physical * PowerOfTen(-decimals));
    } else {
        const int64_t per = PowerOfTen(decimals);
        const int64_t magnitude = physical < 0 ? -physical : physical;
        std::string fraction = std::to_string(magnitude % per);
        fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
        number = (physical < 0 ? "-" : "") + std::to_string(magnitude / per) + "." + fraction;
    }
    return number + " " + unit.symbol;
}

std::optional<int64_t> ParsePhysical(const PhysicalUnit& unit, const std::string& text) {
    std::string_view t = Trim(text);
    if (unit.form == Form::Ratio) {
        if (t.size() < 6 || !EqualNoCase(t.substr(0, 5), "ratio") || (t[5] != ':' && t[5] != ' ')) return std::nullopt;
        int64_t mantissa = 0;
        int exponent = 0;
        std::string_view rest;
        if (!ParseDecimal(Trim(t.substr(6)), mantissa, exponent, rest) || exponent != 0 || !rest.empty())
            return std::nullopt;
        return mantissa;
    }
    int64_t mantissa = 0;
    int exponent = 0;
    std::string_view rest;
    if (!ParseDecimal(t, mantissa, exponent, rest)) return std::nullopt;
    const std::string_view written = Trim(rest);
    int prefix = 0;
    if (unit.base[0] == '\0') {
        if (!EqualNoCase(written, unit.symbol)) return std::nullopt;
    } else {
        const std::string_view base = unit.base;
        // The base unit's letters in either case ("mv" is mV); the prefix tells milli from mega.
        if (written.size() < base.size() || !EqualNoCase(written.substr(written.size() - base.size()), base))
            return std::nullopt;
        const auto p = PrefixExponent(written.substr(0, written.size() - base.size()));
        if (!p) return std::nullopt;
        prefix = *p;
    }
    // The written number in the physical value's units: a whole number, or not this item's value.
    int shift = exponent + prefix + (unit.base[0] == '\0' ? 0 : -unit.exponent);
    for (; shift > 0; --shift) {
        if (mantissa > INT64_MAX / 1000 || mantissa < -INT64_MAX / 1000) return std::nullopt;
        mantissa *= 10;
    }
    for (; shift < 0; ++shift) {
        if (mantissa % 10 != 0) return std::nullopt;
        mantissa /= 10;
    }
    return mantissa;
}

std::string UnitForms(const PhysicalUnit& unit) {
    if (unit.form == Form::Ratio) return "ratio:N";
    return std::string("<number>") + unit.symbol;
}
