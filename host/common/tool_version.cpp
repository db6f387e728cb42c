/*
 * Gives callers the version text behind the VELDOR_PROJECT_VERSION macro.
 */
#include "host/common/tool_facts.h"

namespace host {

const char* ProjectVersion() { return VELDOR_PROJECT_VERSION; }

}  // namespace host
