// What romflash's help, man page and completion tell beside its options: the
// placeholders, exit statuses, environment and version (with the update
// module's).
#pragma once
#include "host/common/tool_facts.h"
#include "host/romflash/command_line.h"

namespace romflash {

host::ToolFacts RomflashFacts(const Options& options);
// "romflash 1.0.0" and a line naming the update module beside it and its release, or why it
// cannot be loaded.
std::string VersionText();

}  // namespace romflash
