// Every registered item that programs a device value, the field it lands in
// and how the item's advertised range converts into the field's unit.
#include <array>

#include "tests/support/device_limits.h"

namespace test_support {
namespace {

// --- conversions -------------------------------------------------------------------------------

// Millivolts into the mailbox's 1/1024 V units, rounded as the processor's records are.
constexpr int64_t MailboxUnits(int64_t mv) {
    const int64_t magnitude = mv < 0 ? -mv : mv;
    const int64_t units = (magnitude * 1024 + 500) / 1000;
    return mv < 0 ? -units : units;
}
// The CPU regulator controller's VID code of a voltage (VR12: 250 mV at code 1, 5 mV a step).
int64_t VidCode(int64_t mv, const ItemDescriptor&) { return (mv - 245) / 5; }
// Fixed-voltage mode: what exceeds code 255 goes into the offset registers.
int64_t VidCodeCapped(int64_t mv, const ItemDescriptor& d) {
    const int64_t code = VidCode(mv, d);
    return code > 255 ? 255 : code;
}
int64_t VidExcess(int64_t mv, const ItemDescriptor& d) {
    const int64_t code = VidCode(mv, d);
    return code > 255 ? code - 255 : 0;
}
// Offset mode: signed 5 mV steps.
int64_t OffsetSteps(int64_t mv, const ItemDescriptor&) { return mv / 5; }
bool FixedVoltageMode(const ItemDescriptor& d) { return (d.minimum & 0xFFFFFF) == 600; }
bool OffsetMode(const ItemDescriptor& d) { return !FixedVoltageMode(d); }

// The auxiliary rails: steps from the item's default index, sign-magnitude in the register.
int64_t StepsFromDefault(int64_t index, const ItemDescriptor& d) { return index - d.defaultValue; }
int64_t SignMagnitude(int64_t raw) { return (raw & 0x80) ? -(raw & 0x7F) : raw; }

// The input rail: VID 131 is index 0; the offset register stays 0 up to index 124.
int64_t InputRailVid(int64_t index, const ItemDescriptor&) { return index > 124 ? 0xFF : index + 131; }
int64_t InputRailOffset(int64_t index, const ItemDescriptor&) { return index > 124 ? index - 124 : 0; }

// Fields that hold index + 1.
int64_t IndexPlusOne(int64_t index, const ItemDescriptor&) { return index + 1; }

// Package power limits: whole watts into the processor's power units. The register layer saturates
// a request past the field at the field's top, 0x7FFF counts, which is the top watt and its fraction.
int64_t PowerUnits(int64_t watts, const ItemDescriptor&) {
    const uint64_t unit = SimReadMsr(0x606) & 0xF;
    return watts == 0 ? 0 : (watts << unit) | ((int64_t{1} << unit) - 1);
}

// --- code tables of the regulator settings ----------------------------------------------------

constexpr int64_t kLoadLineCodes[] = {0xEE, 0xCC, 0x99, 0x88, 0x66, 0x44, 0x22, 0x00};
constexpr int64_t kCpuCurrentCodes[] = {0x20, 0x30, 0x40, 0x50, 0x60};
constexpr int64_t kGraphicsCurrentNibbles[] = {0x6, 0x7, 0x8, 0x9, 0xA};
constexpr int64_t kInputRailLoadLineCodes[] = {0x05, 0x01, 0x00};
constexpr int64_t kCpuFrequencyCodes[] = {0x22, 0x44, 0x66, 0x88, 0x99, 0xBB};
constexpr int64_t kGraphicsFrequencyCodes[] = {0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
template <size_t N>
constexpr uint32_t Count(const int64_t (&)[N]) {
    return N;
}

// --- fields ------------------------------------------------------------------------------------

constexpr DeviceField SmbusByte(uint8_t address, uint8_t reg, uint8_t shift, uint8_t width, const char* name,
                                bool isSigned = false, int64_t (*decode)(int64_t) = nullptr) {
    return {Sink::SmbusByte, address, reg, shift, width, isSigned, name, decode};
}
constexpr DeviceField SmbusWord(uint8_t address, uint8_t reg, uint8_t shift, uint8_t width, const char* name) {
    return {Sink::SmbusWord, address, reg, shift, width, false, name, nullptr};
}
constexpr DeviceField Msr(uint32_t index, uint8_t shift, uint8_t width, const char* name) {
    return {Sink::Msr, index, 0, shift, width, false, name, nullptr};
}
constexpr DeviceField Mailbox(uint32_t command, uint32_t domain, uint8_t shift, uint8_t width, const char* name,
                              bool isSigned = false) {
    return {Sink::Mailbox, command, domain, shift, width, isSigned, name, nullptr};
}

constexpr uint8_t kVr = 0x20, kInputRail = 0x22;
constexpr const char* kPmicNames[4][11] = {
#define PMIC_NAMES(n)                                                                                               \
    {"PMIC " #n " 0x2B VLDO 1.8V", "PMIC " #n " 0x2B VDDIO 1.0V", "PMIC " #n " 0x21 VDD", "PMIC " #n " 0x25 VDDQ", \
     "PMIC " #n " 0x27 VPP", "PMIC " #n " 0x29 VDD frequency", "PMIC " #n " 0x2A VDDQ frequency",                  \
     "PMIC " #n " 0x2A VPP frequency", "PMIC " #n " 0x1C current", "PMIC " #n " 0x1E current",                      \
     "PMIC " #n " 0x1F current"}
    PMIC_NAMES(0), PMIC_NAMES(1), PMIC_NAMES(2), PMIC_NAMES(3)
#undef PMIC_NAMES
};
constexpr const char* kTurboNames[2][8] = {
    {"MSR 0x1AD group 0", "MSR 0x1AD group 1", "MSR 0x1AD group 2", "MSR 0x1AD group 3", "MSR 0x1AD group 4",
     "MSR 0x1AD group 5", "MSR 0x1AD group 6", "MSR 0x1AD group 7"},
    {"MSR 0x650 group 0", "MSR 0x650 group 1", "MSR 0x650 group 2", "MSR 0x650 group 3", "MSR 0x650 group 4",
     "MSR 0x650 group 5", "MSR 0x650 group 6", "MSR 0x650 group 7"},
};

// Internal voltages by mailbox domain: offset and target ranges in 1/1024 V (target 0 is "none").
struct InternalVoltage {
    ItemId item;
    uint8_t domain;
    int64_t offsetMinMv, offsetMaxMv, targetMinMv, targetMaxMv;
    const char* offsetName;
    const char* targetName;
};
constexpr InternalVoltage kInternalVoltages[] = {
    {0x030D0012, 0, -999, 999, 250, 1920, "mailbox domain 0 voltage offset", "mailbox domain 0 voltage target"},
    {0x030D0022, 4, 0, 999, 700, 1600, "mailbox domain 4 voltage offset", "mailbox domain 4 voltage target"},
    {0x030D0026, 5, -999, 999, 250, 1920, "mailbox domain 5 voltage offset", "mailbox domain 5 voltage target"},
    {0x030D0028, 2, -999, 999, 250, 1920, "mailbox domain 2 voltage offset", "mailbox domain 2 voltage target"},
};

std::vector<LimitRow> Build() {
    std::vector<LimitRow> t;
    auto physical = [&](ItemId id, DeviceField f, int64_t (*convert)(int64_t, const ItemDescriptor&) = nullptr,
                        bool (*applies)(const ItemDescriptor&) = nullptr) {
        t.push_back({id, f, Scale::Physical, convert, nullptr, 0, 0, 0, applies});
    };
    auto index = [&](ItemId id, DeviceField f, int64_t (*convert)(int64_t, const ItemDescriptor&) = nullptr) {
        t.push_back({id, f, Scale::Index, convert, nullptr, 0, 0, 0, nullptr});
    };
    auto codes = [&](ItemId id, DeviceField f, const int64_t* table, uint32_t n) {
        t.push_back({id, f, Scale::Index, nullptr, table, n, 0, 0, nullptr});
    };
    auto fixed = [&](ItemId id, DeviceField f, int64_t first, int64_t last) {
        t.push_back({id, f, Scale::Fixed, nullptr, nullptr, 0, first, last, nullptr});
    };

    // Turbo ratio limits, one byte per core group, and the ratio ceiling they raise in the mailbox
    // (0 there asks for the part's own ceiling).
    for (uint8_t g = 0; g < 8; ++g) {
        physical(0x03060013, Msr(0x1AD, static_cast<uint8_t>(8 * g), 8, kTurboNames[0][g]));
        physical(0x03060015, Msr(0x650, static_cast<uint8_t>(8 * g), 8, kTurboNames[1][g]));
    }
    physical(0x03060013, Mailbox(0x11, 0, 0, 8, "mailbox domain 0 ratio ceiling"));
    fixed(0x03060013, Mailbox(0x11, 0, 0, 8, "mailbox domain 0 ratio ceiling"), 0, 0);
    physical(0x030600FD, Msr(0x620, 0, 7, "MSR 0x620 maximum cache ratio"));
    physical(0x030600FD, Msr(0x620, 8, 7, "MSR 0x620 minimum cache ratio"));
    physical(0x030600FD, Mailbox(0x11, 2, 0, 8, "mailbox domain 2 ratio ceiling"));
    physical(0x03010060, Mailbox(0x11, 1, 0, 8, "mailbox domain 1 (graphics) ratio"));
    index(0x03060F0A, Mailbox(0x1B, 0xFF, 5, 5, "mailbox AVX ratio offset"));
    physical(0x03010011, Mailbox(0x23, 0xFF, 0, 32, "mailbox base clock (kHz)"));
    for (const InternalVoltage& v : kInternalVoltages) {
        fixed(v.item, Mailbox(0x11, v.domain, 21, 11, v.offsetName, true), MailboxUnits(v.offsetMinMv),
              MailboxUnits(v.offsetMaxMv));
        fixed(v.item, Mailbox(0x11, v.domain, 8, 12, v.targetName), MailboxUnits(v.targetMinMv),
              MailboxUnits(v.targetMaxMv));
        fixed(v.item, Mailbox(0x11, v.domain, 8, 12, v.targetName), 0, 0);
    }

    // The CPU regulator controller's core and graphics outputs, in the mode it was found in.
    struct VrOutput {
        ItemId item;
        uint8_t vid;
        std::array<uint8_t, 4> offsets;
        uint8_t offsetCount;
        const char* vidName;
        std::array<const char*, 4> offsetNames;
        std::array<const char*, 4> stepNames;
    };
    static constexpr VrOutput kOutputs[] = {
        {0x03020027, 0x14, {7, 8, 9, 10}, 4, "VR 0x20 core VID code",
         {"VR 0x20 core offset 7 (excess)", "VR 0x20 core offset 8 (excess)", "VR 0x20 core offset 9 (excess)",
          "VR 0x20 core offset 10 (excess)"},
         {"VR 0x20 core offset 7 (steps)", "VR 0x20 core offset 8 (steps)", "VR 0x20 core offset 9 (steps)",
          "VR 0x20 core offset 10 (steps)"}},
        {0x03020061, 0x32, {0x2B, 0x2C, 0, 0}, 2, "VR 0x20 graphics VID code",
         {"VR 0x20 graphics offset 0x2B (excess)", "VR 0x20 graphics offset 0x2C (excess)", nullptr, nullptr},
         {"VR 0x20 graphics offset 0x2B (steps)", "VR 0x20 graphics offset 0x2C (steps)", nullptr, nullptr}},
    };
    for (const VrOutput& o : kOutputs) {
        physical(o.item, SmbusByte(kVr, o.vid, 0, 8, o.vidName), VidCodeCapped, FixedVoltageMode);
        for (uint8_t i = 0; i < o.offsetCount; ++i) {
            physical(o.item, SmbusByte(kVr, o.offsets[i], 0, 8, o.offsetNames[i]), VidExcess, FixedVoltageMode);
            physical(o.item, SmbusByte(kVr, o.offsets[i], 0, 8, o.stepNames[i], true), OffsetSteps, OffsetMode);
        }
    }

    // The auxiliary rails: steps from the default, sign-magnitude.
    index(0x0302001B, SmbusByte(0x10, 3, 0, 8, "aux 0x10 reg 3 memory controller (steps)", false, SignMagnitude),
          StepsFromDefault);
    index(0x03020036, SmbusByte(0x10, 2, 0, 8, "aux 0x10 reg 2 PLL termination (steps)", false, SignMagnitude),
          StepsFromDefault);
    index(0x03020035, SmbusByte(0x15, 1, 0, 8, "aux 0x15 reg 1 CPU 1.8V small rail (steps)", false, SignMagnitude),
          StepsFromDefault);
    index(0x03020037, SmbusByte(0x15, 2, 0, 8, "aux 0x15 reg 2 PCH core (steps)", false, SignMagnitude),
          StepsFromDefault);
    index(0x03020038, SmbusByte(0x15, 3, 0, 8, "aux 0x15 reg 3 PCH 1.05V primary (steps)", false, SignMagnitude),
          StepsFromDefault);

    // The input rail regulator (16-bit registers, changed by word).
    index(0x03020034, SmbusWord(kInputRail, 0x21, 0, 8, "input rail 0x22 VID"), InputRailVid);
    index(0x03020034, SmbusWord(kInputRail, 0x23, 0, 8, "input rail 0x22 offset"), InputRailOffset);

    // The memory modules' PMICs.
    for (uint8_t n = 0; n < 4; ++n) {
        const uint8_t a = static_cast<uint8_t>(0x48 + n);
        const char* const* names = kPmicNames[n];
        index(0x030E0010, SmbusByte(a, 0x2B, 6, 2, names[0]));
        index(0x030E0014, SmbusByte(a, 0x2B, 1, 2, names[1]));
        index(0x030E0016, SmbusByte(a, 0x21, 1, 7, names[2]));
        index(0x030E0017, SmbusByte(a, 0x25, 1, 7, names[3]));
        index(0x030E0018, SmbusByte(a, 0x27, 1, 7, names[4]));
        index(0x030E0020, SmbusByte(a, 0x29, 4, 2, names[5]));
        index(0x030E0021, SmbusByte(a, 0x2A, 4, 2, names[6]));
        index(0x030E0023, SmbusByte(a, 0x2A, 0, 2, names[7]));
        index(0x030E0025, SmbusByte(a, 0x1C, 2, 6, names[8]), IndexPlusOne);
        index(0x030E0025, SmbusByte(a, 0x1E, 2, 6, names[9]), IndexPlusOne);
        index(0x030E0025, SmbusByte(a, 0x1F, 2, 6, names[10]), IndexPlusOne);
    }

    // Package power limits.
    physical(0x0B060081, Msr(0x610, 0, 15, "MSR 0x610 PL1"), PowerUnits);
    physical(0x0B060081, Msr(0x610, 32, 15, "MSR 0x610 PL2"), PowerUnits);

    // The regulator settings of the VRM group.
    codes(0x0E080020, SmbusByte(kVr, 0x0D, 0, 8, "VR 0x20 0x0D CPU load-line"), kLoadLineCodes, Count(kLoadLineCodes));
    codes(0x0E080020, SmbusByte(kVr, 0x0E, 0, 8, "VR 0x20 0x0E CPU load-line"), kLoadLineCodes, Count(kLoadLineCodes));
    codes(0x0E080021, SmbusByte(kVr, 0x19, 0, 8, "VR 0x20 0x19 CPU current"), kCpuCurrentCodes,
          Count(kCpuCurrentCodes));
    codes(0x0E08002A, SmbusByte(kVr, 0x2E, 0, 8, "VR 0x20 0x2E graphics load-line"), kLoadLineCodes,
          Count(kLoadLineCodes));
    // The load-line items take index 7, the last code of their table (flat), past their seven labels.
    fixed(0x0E080020, SmbusByte(kVr, 0x0D, 0, 8, "VR 0x20 0x0D CPU load-line"), 0x00, 0x00);
    fixed(0x0E080020, SmbusByte(kVr, 0x0E, 0, 8, "VR 0x20 0x0E CPU load-line"), 0x00, 0x00);
    fixed(0x0E08002A, SmbusByte(kVr, 0x2E, 0, 8, "VR 0x20 0x2E graphics load-line"), 0x00, 0x00);
    codes(0x0E08002B, SmbusByte(kVr, 0x37, 4, 4, "VR 0x20 0x37 graphics current"), kGraphicsCurrentNibbles,
          Count(kGraphicsCurrentNibbles));
    codes(0x0E08002C, SmbusByte(kInputRail, 0x1B, 0, 4, "input rail 0x22 0x1B load-line"), kInputRailLoadLineCodes,
          Count(kInputRailLoadLineCodes));
    codes(0x0E010075, SmbusByte(kVr, 0x2D, 0, 8, "VR 0x20 0x2D graphics frequency"), kGraphicsFrequencyCodes,
          Count(kGraphicsFrequencyCodes));
    // Registers 0x0B and 0x0C take the fixed frequency codes and the phase control's rows.
    codes(0x0E010025, SmbusByte(kVr, 0x0B, 0, 8, "VR 0x20 0x0B CPU frequency"), kCpuFrequencyCodes,
          Count(kCpuFrequencyCodes));
    codes(0x0E010025, SmbusByte(kVr, 0x0C, 0, 8, "VR 0x20 0x0C CPU frequency"), kCpuFrequencyCodes,
          Count(kCpuFrequencyCodes));
    fixed(0x0E080026, SmbusByte(kVr, 0x0B, 0, 8, "VR 0x20 0x0B CPU frequency"), 0x44, 0x44);
    fixed(0x0E080026, SmbusByte(kVr, 0x0C, 0, 8, "VR 0x20 0x0C CPU frequency"), 0x44, 0x44);
    return t;
}

}  // namespace

const std::vector<ValuelessWrite>& ValuelessWrites() {
    static const std::vector<ValuelessWrite> writes = {
        {Sink::Msr, 0x150, 0, "the mailbox's interface: each command it carries is checked as a mailbox record"},
        // Read commands: the data word asks, it sets nothing.
        {Sink::Mailbox, 0x01, 0xFF, "capability read"},
        {Sink::Mailbox, 0x10, 0xFF, "voltage and frequency settings read"},
        {Sink::Mailbox, 0x14, 0xFF, "FIVR configuration read"},
        {Sink::Mailbox, 0x1A, 0xFF, "a read of the domain's settings before their write"},
        {Sink::Mailbox, 0x22, 0xFF, "a read of the domain's settings before their write"},
        {Sink::Mailbox, 0x15, 0, "FIVR configuration: two flags read back from the processor and written again"},
        // The regulator controller's mode registers: flag bits set or cleared in what the register holds.
        {Sink::SmbusByte, kVr, 0x1D, "CPU output mode: fixed-voltage and manual VID flags, phase enable"},
        {Sink::SmbusByte, kVr, 0x1E, "CPU output mode: offsets-add flag, phase enable"},
        {Sink::SmbusByte, kVr, 0x39, "graphics output mode: fixed-voltage and manual VID flags"},
        {Sink::SmbusByte, kVr, 0x3A, "graphics output mode: offsets-add flag"},
        {Sink::SmbusWord, kInputRail, 0xE4, "input rail mode: manual control and VID-alone flags"},
        // Duty and phase settings: each index writes its row of the item's own table, register by register.
        {Sink::SmbusByte, kVr, 0x01, "phase configuration"},
        {Sink::SmbusByte, kVr, 0x02, "phase configuration"},
        {Sink::SmbusByte, kVr, 0x03, "phase configuration"},
        {Sink::SmbusByte, kVr, 0x04, "phase configuration"},
        {Sink::SmbusByte, kVr, 0x05, "phase configuration"},
        {Sink::SmbusByte, kVr, 0x06, "phase configuration"},
        {Sink::SmbusByte, kVr, 0x0F, "power duty"},
        {Sink::SmbusByte, kVr, 0x10, "power duty"},
        {Sink::SmbusByte, kVr, 0x11, "power duty"},
        {Sink::SmbusByte, kVr, 0x12, "power duty"},
    };
    return writes;
}

const std::vector<LimitRow>& LimitTable() {
    static const std::vector<LimitRow> table = Build();
    return table;
}

}  // namespace test_support
