// Group 0x13 (lighting): the item table, in creation order. Its items arrive with
// the group's classes.
#include "plugin/chains.h"

namespace plugin {

ItemChain LightingChain() { return {}; }

}  // namespace plugin
