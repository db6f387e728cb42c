/*
 * Reads the board's fan controllers and sets up the fans behind them. Headers and tachometer
 * inputs are numbered separately and checked against different bounds, kHeaders and kTachs.
 * Chassis fan 1, for example, is header 1 for SimFanDuty but input 2 for SimFanRpm.
 */
#include "sim/control/fans.h"

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/superio/fan_controllers.h"

using sim::Board;
using sim::FanControllers;

namespace {
FanControllers* Fans() { return &Board::Instance().Devices().fans; }
}  // namespace

extern "C" {

int SimFanDuty(uint32_t header) {
    if (!Fans() || header >= FanControllers::kHeaders) return -1;
    return static_cast<int>(Fans()->Duty(header));
}
int SimFanDriveMode(uint32_t header) {
    if (!Fans() || header >= FanControllers::kHeaders) return -1;
    return Fans()->DriveMode(header);
}
int SimFanSet(uint32_t tach, uint32_t maxRpm, uint32_t pulsesPerRevolution) {
    if (!Fans() || tach >= FanControllers::kTachs) return -1;
    Fans()->SetFan(tach, maxRpm, pulsesPerRevolution);
    return 0;
}
int SimFanRpm(uint32_t tach) {
    if (!Fans() || tach >= FanControllers::kTachs) return -1;
    return static_cast<int>(Fans()->FanRpm(tach));
}

}  // extern "C"
