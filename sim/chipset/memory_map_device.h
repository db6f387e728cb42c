// The board's physical address map, as far as the libraries reach it. The
// devices behind the regions fill them in (tables, configuration headers).
#pragma once
#include "sim/core/board.h"

namespace sim {

class MemoryMap : public Device {
public:
    const char* Name() const override { return "memory-map"; }
    void Attach(Board& board) override;
};

}  // namespace sim
