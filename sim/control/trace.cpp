// Control functions of the trace lines the libraries wrote.
#include "sim/control/trace.h"

#include "sim/core/board.h"

using sim::Board;

extern "C" {

uint32_t SimTraceLineCount(void) { return static_cast<uint32_t>(Board::Instance().TraceLines().size()); }
const char* SimTraceLine(uint32_t i) {
    const auto& lines = Board::Instance().TraceLines();
    return i < lines.size() ? lines[i].c_str() : nullptr;
}
void SimClearTrace(void) { Board::Instance().ClearTrace(); }
void SimSetTraceEcho(int on) { Board::Instance().SetTraceEcho(on != 0); }

}  // extern "C"
