// Control functions that pick the simulated board and list the boards there are.
#include "sim/control/board.h"

#include "sim/core/board.h"

using sim::Board;

extern "C" {

int SimSelectBoard(const char* name) { return Board::SelectProfile(name) ? 0 : -1; }
void SimResetBoard(void) { Board::Instance().Reset(); }
const char* SimBoardName(void) { return Board::SelectedProfile().name; }
uint32_t SimBoardCount(void) { return static_cast<uint32_t>(sim::BoardProfiles().size()); }
const char* SimBoardNameAt(uint32_t i) { return i < SimBoardCount() ? sim::BoardProfiles()[i].name : nullptr; }
const char* SimBoardDescriptionAt(uint32_t i) {
    return i < SimBoardCount() ? sim::BoardProfiles()[i].description : nullptr;
}

}  // extern "C"
