// The range each device field may receive, as the registered items that
// program it advertise it (their descriptors' range, converted into the
// device's unit), and the extremes the devices did receive.
#pragma once
#include <cstdint>
#include <string>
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
};

// How an item's advertised value reaches the field.
enum class Scale : uint8_t {
    Index,      // the field holds the index itself
    Physical,   // minimum + index * step (or lowerLimit..upperLimit), then `convert`
};

struct LimitRow {
    ItemId item;
    DeviceField field;
    Scale scale;
    int64_t (*convert)(int64_t value);  // into the field's unit; null: as it stands
    const char* why;                     // the conversion, in words, for reports
};

class DeviceLimits {
public:
    explicit DeviceLimits(const std::vector<RegisteredItem>& items);

    // Appends a text for each field of the record that lies outside every range advertised for it.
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
        int64_t allowedMin, allowedMax;
        int64_t seenMin = 0, seenMax = 0;
        uint64_t values = 0;
        std::vector<ItemId> items;
    };
    std::vector<ActiveField> fields_;
};

// The table itself, for tests of its rows.
const std::vector<LimitRow>& LimitTable();

}  // namespace test_support
