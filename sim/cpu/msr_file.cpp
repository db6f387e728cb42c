/*
 * Dispatches register accesses by index: an attached device takes precedence over a stored plain
 * value.
 */
#include "sim/cpu/msr_file.h"

namespace sim {

uint64_t MsrFile::Read(uint32_t index) {
    if (auto d = devices_.find(index); d != devices_.end()) return d->second->Read(index);
    auto v = values_.find(index);
    return v == values_.end() ? 0 : v->second;
}

void MsrFile::Write(uint32_t index, uint64_t value) {
    if (auto d = devices_.find(index); d != devices_.end()) {
        d->second->Write(index, value);
        return;
    }
    // Unchecked, operator[] would insert the unknown register and Has would report it.
    if (values_.count(index)) values_[index] = value;
}

}  // namespace sim
