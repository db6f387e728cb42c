// "AVX Offset": the ratio offset applied while AVX code runs, bits 9:5 of the
// mailbox's AVX word (read with command 0x1A, written with 0x1B).
#pragma once
#include "model/items.h"

namespace plugin {

class C_AVX_OFFSET_ITEM : public C_ITEM {
public:
    explicit C_AVX_OFFSET_ITEM(const ItemDescriptor& descriptor);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;
};

}  // namespace plugin
