#include "tests/costs/probe/floor_row.h"

#include <cstdio>

namespace item_costs {

const char* OpName(Op op) {
    switch (op) {
        case Op::Get: return "get";
        case Op::Set: return "set";
        case Op::Load: return "load";
    }
    return "?";
}

std::string RowIdText(const FloorRow& row) {
    char text[16];
    if (row.op == Op::Load) {
        if (row.group == kFrameGroup) return "frame";
        if (row.group == kAllGroups) return "all";
        std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(row.group));
    } else {
        std::snprintf(text, sizeof text, "0x%08X", row.id);
    }
    return text;
}

std::string DataText(const FloorRow& row) {
    switch (row.data) {
        case DataForm::None: return "-";
        case DataForm::Buffer: return "buf:" + std::to_string(row.dataSize);
        case DataForm::FromGet: return "get:" + std::to_string(row.dataSize);
        case DataForm::Bytes: {
            std::string text = "hex:";
            char byte[3];
            for (uint8_t b : row.bytes) {
                std::snprintf(byte, sizeof byte, "%02X", b);
                text += byte;
            }
            return text;
        }
    }
    return "?";
}

}  // namespace item_costs
