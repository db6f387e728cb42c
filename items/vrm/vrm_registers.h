// Register access of the VRM settings items on the regulator devices: a coded
// field that an option index selects a code for, and a write program that
// puts one row of values into several registers. Callers hold the ACPI
// global lock around each call. Every read-modify-write is built from a read
// that succeeded; a failed read writes nothing.
#pragma once
#include <cstdint>
#include <span>

namespace plugin {

// A field of one or two registers that hold the same code: the bits of
// `mask` in each register (0xFF: the whole register, written without a read).
struct VrmCodedField {
    uint8_t device;  // 7-bit SMBus address
    uint8_t registers[2];
    uint8_t registerCount;
    uint8_t mask;
    std::span<const uint8_t> codes;  // index i stands for codes[i]
};

// One register write of a program: the register keeps the bits of `keep`
// (0: a plain write) and takes the row's value `source` cut to `sourceMask`.
struct VrmWriteStep {
    uint8_t reg;
    uint8_t keep;
    uint8_t source;
    uint8_t sourceMask;
};

struct VrmWriteProgram {
    uint8_t device;
    std::span<const VrmWriteStep> steps;
    const uint16_t* rows;  // rowCount rows of rowWidth values
    uint8_t rowWidth;
    uint8_t rowCount;
};

enum class VrmMatch { Found, NoMatch, ReadFailed };

// The first index whose code every register of the field holds.
VrmMatch MatchCodedField(const VrmCodedField& field, int32_t* index);
// The field's code for `index` (< codes.size()) into every register. false
// when a read or write failed; the registers after it are not touched.
// `traceBeforeWrite` (may be null) is traced before each write with the
// index and the byte about to be written.
bool WriteCodedField(const VrmCodedField& field, uint32_t index, const char* traceBeforeWrite);
bool RunWriteProgram(const VrmWriteProgram& program, uint32_t row);

}  // namespace plugin
