// Using a hidden item as the accessor of one BIOS field: a read is a GetItem
// on an ItemStatus of the caller's own (the answer is in `value`, cached by
// the item after its first read); a write is a SetItem with OP_STORE, which
// also refreshes the item's cache. Callers look only at `value`.
#pragma once
#include <cstdint>

#include "model/items.h"

namespace firmware {

// The field's value; 0 when the slot is empty or the item could not read it.
int32_t ReadHiddenItem(plugin::C_ITEM* const* slot);
// The same read telling whether there was a value: false (with *value 0) when the slot is empty or
// the item could not read its field.
bool TryReadHiddenItem(plugin::C_ITEM* const* slot, int32_t* value);
// Stores the value through the item; the item's status (STATUS_OK, or
// STATUS_FAILED when the BIOS was not reached or the slot is empty).
int32_t WriteHiddenItem(plugin::C_ITEM* const* slot, int32_t value);

}  // namespace firmware
