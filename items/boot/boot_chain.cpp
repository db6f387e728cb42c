// Group 0x10 (boot): the item table, in creation order. Its items arrive with
// the group's classes.
#include "plugin/chains.h"

namespace plugin {

ItemChain BootChain() { return {}; }

}  // namespace plugin
