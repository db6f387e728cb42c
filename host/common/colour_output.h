// Whether standard output is a terminal, and whether what is printed there may
// be coloured: only on a terminal, and never when NO_COLOR is set to a
// non-empty value (the convention of command-line tools).
#pragma once
#include <string>

namespace host {

bool StdoutIsTerminal();
bool ColourWanted();
// `text` in bold red when `colour`, else as it is.
std::string AlarmColoured(const std::string& text, bool colour);

}  // namespace host
