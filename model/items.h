// The item base classes. Virtual operations in slot order: GetInfo, GetItem,
// SetItem, then ReadRaw and WriteRaw from C_CACHED_ITEM on. Items live in the
// arena for the life of the library and are never destroyed, so there is no
// virtual destructor (it would take a slot).
#pragma once
#include "model/item_types.h"

namespace plugin {

class C_ITEM {
public:
    explicit C_ITEM(const ItemDescriptor& descriptor) : descriptor_(descriptor) {}

    virtual void GetInfo(ItemDescriptor* out);
    virtual void GetItem(ItemStatus* pStatus);
    virtual void SetItem(ItemStatus* pStatus);

    ItemId GetId() const { return descriptor_.id; }
    int32_t GetDefaultValue() const { return descriptor_.defaultValue; }
    void SetDefaultValue(int32_t value) { descriptor_.defaultValue = value; }
    int32_t GetStep() const { return descriptor_.step; }
    uint32_t GetMinimum() const { return descriptor_.minimum & 0xFFFFFF; }
    // An index the item offers: 0 … count − 1 (a negative count offers none).
    bool IndexInRange(int32_t index) const { return index >= 0 && index < descriptor_.count; }

protected:
    ItemDescriptor descriptor_;
};

class C_GROUP_ITEM : public C_ITEM {
public:
    explicit C_GROUP_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {}
    void GetItem(ItemStatus* pStatus) override;
};

class C_CONST_ITEM : public C_ITEM {
public:
    C_CONST_ITEM(const ItemDescriptor& descriptor, int32_t constValue)
        : C_ITEM(descriptor), constValue_(constValue) {}
    void GetItem(ItemStatus* pStatus) override;

private:
    int32_t constValue_;
};

class C_CACHED_ITEM : public C_ITEM {
public:
    static constexpr int32_t kNotRead = -1;

    explicit C_CACHED_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {}
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;
    virtual void ReadRaw(uint32_t* out);
    virtual void WriteRaw(uint32_t value);

protected:
    int32_t cachedValue_ = kNotRead;
};

// Host-facing wrappers: preset status to -1 and trace an item that left it so.
void GuardedGetItem(C_ITEM* item, ItemStatus* pStatus);
void GuardedSetItem(C_ITEM* item, ItemStatus* pStatus);

}  // namespace plugin
