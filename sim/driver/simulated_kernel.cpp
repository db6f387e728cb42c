#include "sim/driver/simulated_kernel.h"

#include <cstring>

#include "sim/core/board.h"
#include "sim/firmware/firmware_table_service.h"

namespace sim {

bool SimulatedKernelProc(const char* name, void** proc) {
    if (std::strcmp(name, "GetSystemFirmwareTable") != 0) return false;
    *proc = Board::Instance().Profile().firmwareTableService ? reinterpret_cast<void*>(FirmwareTableServiceEntry())
                                                             : nullptr;
    return true;
}

}  // namespace sim
