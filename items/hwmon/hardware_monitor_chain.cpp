// Group 0x06 (hardware monitor): the item table, in creation order. Its items arrive with
// the group's classes.
#include "plugin/chains.h"

namespace plugin {

ItemChain HardwareMonitorChain() { return {}; }

}  // namespace plugin
