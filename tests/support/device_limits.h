// The range each device field may receive, as the registered items that
// program it advertise it (their descriptors' range, converted into the
// device's unit), and the extremes the devices did receive.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/control.h"
#include "tests/support/plugin_host.h"

namespace test_support {

// Where a value lands: an SMBus register (byte or word), a field of an MSR, or a field of a
// mailbox command's data word.
enum class Sink : uint8_t { SmbusByte, SmbusWord, Msr, Mailbox };

struct DeviceField {
    Sink sink;
    uint32_t device;     // SMBus 7-bit address, MSR index or mailbox command
    uint32_t reg;        // SMBus command; mailbox domain (0xFF: any); unused for MSRs
    uint8_t shift;       // the field's bits within the value
    uint8_t width;
    bool isSigned;       // two's complement in `width` bits
    const char* name;
    int64_t (*decode)(int64_t raw) = nullptr;  // the field's own encoding into a number (null: as it stands)
};

// How an item's advertised values reach the field.
enum class Scale : uint8_t {
    Index,     // from the index (0 .. count-1), through `convert` or the code table
    Physical,  // minimum + index * step (or lowerLimit..upperLimit), through `convert`
    Fixed,     // the row's own first..last, in the field's unit, while the item is registered
};

struct LimitRow {
    ItemId item;
    DeviceField field;
    Scale scale;
    int64_t (*convert)(int64_t value, const ItemDescriptor& d) = nullptr;  // into the field's unit
    const int64_t* codes = nullptr;  // Index: the field's code of each index (codes[index])
    uint32_t codeCount = 0;
    int64_t first = 0, last = 0;     // Fixed
    bool (*applies)(const ItemDescriptor& d) = nullptr;  // the row holds for this item's form only
};

// A device register the libraries write whose value no item's advertised range bounds: the
// mailbox's transport, a read command's data word, mode bits and table-coded settings. Every
// other device write must fall in a limit row, so a new field is reported until it has one.
struct ValuelessWrite {
    Sink sink;
    uint32_t device;  // as in DeviceField
    uint32_t reg;     // as in DeviceField (mailbox domain 0xFF: any)
    const char* why;
};

class DeviceLimits {
public:
    explicit DeviceLimits(const std::vector<RegisteredItem>& items);

    // Appends a text for each field of the record that lies outside every range advertised for it,
    // and one for a device write that no row of the table, nor of the valueless writes, covers.
    void Check(const SimReceivedRecord& record, std::vector<std::string>& out);

    struct FieldReport {
        std::string field;
        int64_t allowedMin, allowedMax;  // the union of the advertised ranges
        int64_t seenMin, seenMax;        // what the device received, over every check
        uint64_t values;                 // how many values were received (0: none)
    };
    std::vector<FieldReport> Report() const;
    // Rows of the table whose item is registered on the board.
    size_t ActiveRows() const { return fields_.size(); }

private:
    struct ActiveField {
        DeviceField field;
        std::vector<std::pair<int64_t, int64_t>> allowed;  // a union of ranges
        int64_t seenMin = 0, seenMax = 0;
        uint64_t values = 0;
        std::vector<ItemId> items;
    };
    std::vector<ActiveField> fields_;
};

// The table itself, for tests of its rows.
const std::vector<LimitRow>& LimitTable();
const std::vector<ValuelessWrite>& ValuelessWrites();

// True when the record is a write to a device register (taken or refused).
bool IsDeviceWrite(const SimReceivedRecord& record);
// True when a row of the limit table, or a valueless write, names the register the record wrote.
bool WriteCovered(const SimReceivedRecord& record);

}  // namespace test_support
