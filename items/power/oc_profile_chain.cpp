// Group 0x09 (overclocking profile): the item table, in creation order. Its items arrive with
// the group's classes.
#include "plugin/chains.h"

namespace plugin {

ItemChain OcProfileChain() { return {}; }

}  // namespace plugin
