// Group 0x04 (fan control): the item table, in creation order. Its items arrive with
// the group's classes.
#include "plugin/chains.h"

namespace plugin {

ItemChain FanControlChain() { return {}; }

}  // namespace plugin
