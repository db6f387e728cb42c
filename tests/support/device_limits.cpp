#include "tests/support/device_limits.h"

#include <algorithm>
#include <cstdio>

namespace test_support {
namespace {

// Bits above the low 24 are dropped first. 0xFFFFCE has bit 23 set, so it becomes 16777166 -
// 16777216 = -50.
int64_t SignExtend24(uint32_t v) {
    const int64_t low = v & 0xFFFFFF;
    return (low & 0x800000) ? low - 0x1000000 : low;
}

// The advertised values of an item in the row's scale, before conversion: [first, last].
bool AdvertisedRange(const ItemDescriptor& d, Scale scale, int64_t& first, int64_t& last) {
    if (scale == Scale::Index) {
        if (d.count <= 0) return false;
        first = 0;
        last = d.count - 1;
        return true;
    }
    // A minimum of 800 with step 25 and count 5 gives 800..900. Without a usable count and step
    // the explicit limits serve, and two zero limits count as nothing advertised.
    if (d.count > 0 && d.step != 0) {
        first = SignExtend24(d.minimum);
        last = first + int64_t{d.step} * (d.count - 1);
        return true;
    }
    if (d.lowerLimit != 0 || d.upperLimit != 0) {
        first = d.lowerLimit;
        last = d.upperLimit;
        return true;
    }
    return false;
}

// The ranges the row allows in the field's unit; empty when the item advertises none.
std::vector<std::pair<int64_t, int64_t>> Allowed(const LimitRow& row, const ItemDescriptor& d) {
    std::vector<std::pair<int64_t, int64_t>> out;
    if (row.scale == Scale::Fixed) {
        out.push_back({row.first, row.last});
        return out;
    }
    int64_t first = 0, last = 0;
    if (!AdvertisedRange(d, row.scale, first, last)) return out;
    if (row.codes != nullptr) {
        // Codes need not be contiguous, so each becomes a range of one value. The shorter of the
        // item's count and the table ends the loop.
        for (int64_t i = first; i <= last && i < row.codeCount; ++i) out.push_back({row.codes[i], row.codes[i]});
        return out;
    }
    // Only the two ends are converted, which relies on a monotonic conversion; a decreasing one
    // swaps them, hence the min and max below.
    if (row.convert) {
        first = row.convert(first, d);
        last = row.convert(last, d);
    }
    out.push_back({std::min(first, last), std::max(first, last)});
    return out;
}

bool Matches(const DeviceField& f, const SimReceivedRecord& r) {
    switch (f.sink) {
    case Sink::SmbusByte:
    case Sink::SmbusWord:
        // Only acknowledged writes of the sink's own size count as received.
        return r.kind == SIM_RECEIVED_SMBUS && (r.flags & SIM_RECEIVED_READ) == 0 && r.outcome == SIM_SMBUS_ACKNOWLEDGED &&
               ((r.flags & SIM_RECEIVED_WORD) != 0) == (f.sink == Sink::SmbusWord) && r.device == f.device &&
               r.reg == f.reg;
    case Sink::Msr: return r.kind == SIM_RECEIVED_MSR_WRITE && r.device == f.device;
    case Sink::Mailbox:
        return r.kind == SIM_RECEIVED_MAILBOX && r.device == f.device && (f.reg == 0xFF || (r.reg & 0xFF) == f.reg);
    }
    return false;
}

int64_t FieldValue(const DeviceField& f, uint64_t value) {
    // Shifting a 64-bit value by 64 is undefined, so a full-width field gets its mask directly.
    const uint64_t mask = f.width >= 64 ? ~0ull : (1ull << f.width) - 1;
    const uint64_t raw = (value >> f.shift) & mask;
    if (f.decode) return f.decode(static_cast<int64_t>(raw));
    // With width 8, raw 0xFE has its top bit set and becomes 254 - 256 = -2. A decode function
    // takes precedence over this.
    if (f.isSigned && f.width < 64 && (raw >> (f.width - 1)) != 0) return static_cast<int64_t>(raw) - (int64_t{1} << f.width);
    return static_cast<int64_t>(raw);
}

// The register the write went to, whatever the outcome.
bool SameTarget(Sink sink, uint32_t device, uint32_t reg, const SimReceivedRecord& r) {
    switch (sink) {
    case Sink::SmbusByte:
    case Sink::SmbusWord:
        return r.kind == SIM_RECEIVED_SMBUS && ((r.flags & SIM_RECEIVED_WORD) != 0) == (sink == Sink::SmbusWord) &&
               r.device == device && r.reg == reg;
    case Sink::Msr: return r.kind == SIM_RECEIVED_MSR_WRITE && r.device == device;
    case Sink::Mailbox: return r.kind == SIM_RECEIVED_MAILBOX && r.device == device && (reg == 0xFF || (r.reg & 0xFF) == reg);
    }
    return false;
}

std::string WriteTarget(const SimReceivedRecord& r) {
    char text[96];
    switch (r.kind) {
    case SIM_RECEIVED_SMBUS:
        std::snprintf(text, sizeof text, "SMBus device 0x%X register 0x%X (%s)", r.device, r.reg,
                      (r.flags & SIM_RECEIVED_WORD) ? "word" : "byte");
        break;
    case SIM_RECEIVED_MSR_WRITE: std::snprintf(text, sizeof text, "MSR 0x%X", r.device); break;
    default: std::snprintf(text, sizeof text, "mailbox command 0x%X domain %u", r.device, r.reg & 0xFF); break;
    }
    return text;
}

// The name is not compared, so merged rows report under the first row's name.
bool SameField(const DeviceField& a, const DeviceField& b) {
    return a.sink == b.sink && a.device == b.device && a.reg == b.reg && a.shift == b.shift && a.width == b.width &&
           a.isSigned == b.isSigned && a.decode == b.decode;
}

}  // namespace

DeviceLimits::DeviceLimits(const std::vector<RegisteredItem>& items) {
    for (const LimitRow& row : LimitTable()) {
        const RegisteredItem* item = nullptr;
        for (const RegisteredItem& candidate : items)
            if (candidate.descriptor.id == row.item) item = &candidate;
        if (item == nullptr || (row.applies && !row.applies(item->descriptor))) continue;
        const auto allowed = Allowed(row, item->descriptor);
        // Every stored field thus has at least one range, which Report needs when it calls
        // front().
        if (allowed.empty()) continue;
        auto same = std::find_if(fields_.begin(), fields_.end(),
                                 [&](const ActiveField& f) { return SameField(f.field, row.field); });
        if (same == fields_.end()) {
            fields_.push_back({row.field, allowed, 0, 0, 0, {row.item}});
        } else {
            same->allowed.insert(same->allowed.end(), allowed.begin(), allowed.end());
            same->items.push_back(row.item);
        }
    }
}

bool IsDeviceWrite(const SimReceivedRecord& r) {
    if (r.kind == SIM_RECEIVED_SMBUS) return (r.flags & SIM_RECEIVED_READ) == 0;
    return r.kind == SIM_RECEIVED_MSR_WRITE || r.kind == SIM_RECEIVED_MAILBOX;
}

bool WriteCovered(const SimReceivedRecord& r) {
    for (const LimitRow& row : LimitTable())
        if (SameTarget(row.field.sink, row.field.device, row.field.reg, r)) return true;
    for (const ValuelessWrite& w : ValuelessWrites())
        if (SameTarget(w.sink, w.device, w.reg, r)) return true;
    return false;
}

void DeviceLimits::Check(const SimReceivedRecord& record, std::vector<std::string>& out) {
    if (IsDeviceWrite(record) && !WriteCovered(record)) {
        char value[24];
        std::snprintf(value, sizeof value, "0x%llX", static_cast<unsigned long long>(record.value));
        out.push_back(WriteTarget(record) + " received " + value + ", a write no limit row covers");
    }
    for (ActiveField& f : fields_) {
        if (!Matches(f.field, record)) continue;
        const int64_t v = FieldValue(f.field, record.value);
        if (f.values == 0 || v < f.seenMin) f.seenMin = v;
        if (f.values == 0 || v > f.seenMax) f.seenMax = v;
        ++f.values;
        if (std::any_of(f.allowed.begin(), f.allowed.end(), [v](const auto& r) { return v >= r.first && v <= r.second; }))
            continue;
        std::string items;
        for (ItemId id : f.items) {
            char idText[12];
            std::snprintf(idText, sizeof idText, " %08X", id);
            items += idText;
        }
        char text[240];
        std::snprintf(text, sizeof text, "%s received %lld (raw 0x%llX), outside what items%s advertise", f.field.name,
                      static_cast<long long>(v), static_cast<unsigned long long>(record.value), items.c_str());
        out.push_back(text);
    }
}

std::vector<DeviceLimits::FieldReport> DeviceLimits::Report() const {
    std::vector<FieldReport> report;
    for (const ActiveField& f : fields_)
    {
        // The result spans the outermost bounds, so gaps between ranges don't show here, although
        // Check still rejects values in them.
        int64_t low = f.allowed.front().first, high = f.allowed.front().second;
        for (const auto& r : f.allowed) {
            low = std::min(low, r.first);
            high = std::max(high, r.second);
        }
        report.push_back({f.field.name, low, high, f.seenMin, f.seenMax, f.values});
    }
    return report;
}

}  // namespace test_support
