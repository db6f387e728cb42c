// Group 0x03 (CPU tuning): the item table, in creation order. Its items arrive with
// the group's classes.
#include "plugin/chains.h"

namespace plugin {

ItemChain CpuTuningChain() { return {}; }

}  // namespace plugin
