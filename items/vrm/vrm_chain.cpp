// Group 0x0E (VRM settings): the item table, in creation order. Its items arrive with
// the group's classes.
#include "plugin/chains.h"

namespace plugin {

ItemChain VrmChain() { return {}; }

}  // namespace plugin
