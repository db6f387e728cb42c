// Group 0x0B (power and platform): the item table, in creation order. Its items arrive with
// the group's classes.
#include "plugin/chains.h"

namespace plugin {

ItemChain PowerPlatformChain() { return {}; }

}  // namespace plugin
