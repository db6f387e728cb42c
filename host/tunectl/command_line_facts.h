// What tunectl's help, man page and completion tell beside its options: the
// placeholders, exit statuses, environment and version.
#pragma once
#include "host/common/tool_facts.h"
#include "host/tunectl/command_line.h"

host::ToolFacts TunectlFacts(const TunectlOptions& options);
