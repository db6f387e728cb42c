// What must hold on the simulated board after every call of an item, whatever
// the call was given and whatever faults the board injected: no mapping left
// open, the global lock given back, a defined status, no success reported
// after a write the device refused (or a BIOS variable write the BIOS left
// unanswered), no write after a failed read, and no
// device given a value outside the range the items advertise. Shared by the
// fault campaigns and the fuzzers; no test framework inside.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/device_limits.h"
#include "tests/support/plugin_host.h"

namespace test_support {

enum class CallKind { Get, Set };

struct CallMade {
    const RegisteredItem* item = nullptr;
    CallKind kind = CallKind::Get;
    int32_t value = 0;       // what the caller passed in
    uint32_t operation = 0;  // SetItem's operation word
    ItemStatus answer{};     // the record as the call left it
};

class BoardInvariants {
public:
    explicit BoardInvariants(const std::vector<RegisteredItem>& items) : limits_(items) {}

    // Right after the library was loaded: notes what the plug-in legitimately keeps open
    // from then on and checks what the load sent the devices.
    std::vector<std::string> AfterLoad();
    // Before each call: empties the devices' log so that the next check sees this call only.
    void BeforeCall();
    std::vector<std::string> AfterCall(const CallMade& call);

    // The extremes every device field received, over every check so far.
    const DeviceLimits& Limits() const { return limits_; }

private:
    void CheckResources(std::vector<std::string>& out) const;
    void CheckDeviceLog(const CallMade* call, std::vector<std::string>& out);

    DeviceLimits limits_;
    uint32_t mappingsKept_ = 0;
};

// "item 03020010 SetItem(value 5, operation 3): " for violation texts.
std::string DescribeCall(const CallMade& call);

}  // namespace test_support
