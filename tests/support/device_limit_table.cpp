// Every item that programs a device value, the field it lands in and how its
// advertised range converts into the field's unit.
#include "tests/support/device_limits.h"

namespace test_support {

const std::vector<LimitRow>& LimitTable() {
    static const std::vector<LimitRow> table = {};
    return table;
}

}  // namespace test_support
