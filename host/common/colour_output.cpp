/*
 * Decides whether terminal escape codes may go to standard output, and wraps alarm text in them.
 */
#include "host/common/colour_output.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace host {

bool StdoutIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

bool ColourWanted() {
    const char* noColour = std::getenv("NO_COLOR");
    return StdoutIsTerminal() && (noColour == nullptr || noColour[0] == '\0');
}

std::string AlarmColoured(const std::string& text, bool colour) {
    // The closing reset code keeps text printed afterwards from staying red.
    return colour ? "\033[1;31m" + text + "\033[0m" : text;
}

}  // namespace host
