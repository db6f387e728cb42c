// A tool's man page (roff, section 1) and its bash completion script, made from
// the same CLI11 definitions as its --help, with the tool's facts.
#pragma once
#include <string>

#include "CLI/CLI.hpp"
#include "host/common/tool_facts.h"

namespace host {

std::string ManPage(const CLI::App& app, const ToolFacts& facts);
std::string BashCompletion(const CLI::App& app, const ToolFacts& facts);

}  // namespace host
