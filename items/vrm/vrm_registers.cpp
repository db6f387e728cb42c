#include "items/vrm/vrm_registers.h"

#include "hw/hw_status.h"
#include "hw/smbus.h"
#include "platform/trace.h"

namespace plugin {
namespace {

constexpr uint8_t kWholeRegister = 0xFF;

// A plain write when no bits are kept, else the bus's update of the register.
bool PutBits(uint8_t device, uint8_t reg, uint8_t keep, uint8_t bits, const char* traceBeforeWrite = nullptr,
             uint32_t index = 0) {
    if (keep != 0)
        return hw::SmbusUpdateByte(device, reg, static_cast<uint8_t>(~keep), bits, traceBeforeWrite, index) ==
               hw::HW_STATUS_SUCCESS;
    if (traceBeforeWrite != nullptr) Trace(traceBeforeWrite, index, bits);
    return hw::SmbusWriteByte(device, reg, bits) == hw::HW_STATUS_SUCCESS;
}

}  // namespace

// *index changes only on Found, so the caller's preset survives a NoMatch. Codes are compared in
// mask position: mask 0xF0 turns a register's 0x73 into 0x70.
VrmMatch MatchCodedField(const VrmCodedField& field, int32_t* index) {
    uint8_t held[2] = {};
    for (uint8_t r = 0; r < field.registerCount; ++r) {
        if (hw::SmbusReadByte(field.device, field.registers[r], &held[r]) != hw::HW_STATUS_SUCCESS)
            return VrmMatch::ReadFailed;
        held[r] &= field.mask;
    }
    for (size_t i = 0; i < field.codes.size(); ++i) {
        bool all = true;
        for (uint8_t r = 0; r < field.registerCount; ++r) all = all && held[r] == field.codes[i];
        if (all) {
            *index = static_cast<int32_t>(i);
            return VrmMatch::Found;
        }
    }
    return VrmMatch::NoMatch;
}

bool WriteCodedField(const VrmCodedField& field, uint32_t index, const char* traceBeforeWrite) {
    const uint8_t code = field.codes[index];
    const uint8_t keep = field.mask == kWholeRegister ? 0 : static_cast<uint8_t>(~field.mask);
    for (uint8_t r = 0; r < field.registerCount; ++r)
        if (!PutBits(field.device, field.registers[r], keep, code, traceBeforeWrite, index)) return false;
    return true;
}

bool RunWriteProgram(const VrmWriteProgram& program, uint32_t row) {
    // Row 1 of width 4 starts at rows[4]; the caller keeps row below rowCount.
    const uint16_t* values = program.rows + row * program.rowWidth;
    for (const VrmWriteStep& step : program.steps) {
        const auto bits = static_cast<uint8_t>(values[step.source] & step.sourceMask);
        if (!PutBits(program.device, step.reg, step.keep, bits)) return false;
    }
    return true;
}

}  // namespace plugin
