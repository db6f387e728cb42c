// Group 0x11 (watchdog): the item table, in creation order. Its items arrive with
// the group's classes.
#include "plugin/chains.h"

namespace plugin {

ItemChain WatchdogChain() { return {}; }

}  // namespace plugin
