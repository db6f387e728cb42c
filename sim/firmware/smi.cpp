#include "sim/firmware/smi.h"

namespace sim {

bool SmiDispatcher::Dispatch(uint8_t command, const KesmoRegisterImage& registers) {
    auto it = handlers_.find(command);
    if (it == handlers_.end()) return false;
    it->second(command, registers);
    return true;
}

}  // namespace sim
