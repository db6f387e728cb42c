// Software SMIs: a write to the APM command port enters the BIOS's SMI
// dispatcher, which runs the handler registered for that command byte with
// the processor's registers as the driver loaded them. The write returns
// after the handler is done.
#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "hw/kesmo.h"

namespace sim {

// `registers` is all zeros for a plain port write.
using SmiHandler = std::function<void(uint8_t command, const KesmoRegisterImage& registers)>;

class SmiDispatcher {
public:
    void Register(uint8_t command, SmiHandler handler) { handlers_[command] = std::move(handler); }
    void Clear() { handlers_.clear(); }
    // Returns false when no handler serves the command (the SMI still happened).
    bool Dispatch(uint8_t command, const KesmoRegisterImage& registers);

private:
    std::map<uint8_t, SmiHandler> handlers_;
};

}  // namespace sim
