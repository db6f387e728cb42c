#include "items/bios/hidden_items.h"

namespace firmware {

int32_t ReadHiddenItem(plugin::C_ITEM* const* slot) {
    int32_t value = 0;
    TryReadHiddenItem(slot, &value);
    return value;
}

bool TryReadHiddenItem(plugin::C_ITEM* const* slot, int32_t* value) {
    ItemStatus s{};
    if (slot != nullptr && *slot != nullptr) (*slot)->GetItem(&s);
    const bool answered = (s.status & ~STATUS_DEFAULT) == STATUS_OK;
    *value = answered ? s.value : 0;
    return answered;
}

int32_t WriteHiddenItem(plugin::C_ITEM* const* slot, int32_t value) {
    ItemStatus s{};
    s.value = value;
    s.operation = OP_STORE;
    if (slot == nullptr || *slot == nullptr) return STATUS_FAILED;
    (*slot)->SetItem(&s);
    return s.status;
}

}  // namespace firmware
