/*
 * Passes calls on temperatures, supply rails, tachometer divisors and window registers to the
 * current board's monitor device. Window() looks the device up at each call, because selecting a
 * profile builds a new machine and a kept pointer would dangle. Setters turn the device's true or
 * false into 0 or -1, while the readers return its value as it is.
 */
#include "sim/control/sensors.h"

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/superio/monitor_window.h"

using sim::Board;
using sim::MonitorWindow;

namespace {
MonitorWindow* Window() { return &Board::Instance().Devices().monitor; }
}  // namespace

extern "C" {

int SimSensorSetTemperature(uint32_t sensor, int32_t celsius) {
    return Window() && Window()->SetTemperature(sensor, celsius) ? 0 : -1;
}
int32_t SimSensorTemperature(uint32_t sensor) { return Window() ? Window()->Temperature(sensor) : MonitorWindow::kNoReading; }
int SimSensorSetRail(uint32_t rail, uint32_t millivolts) { return Window() && Window()->SetRail(rail, millivolts) ? 0 : -1; }
uint32_t SimSensorRail(uint32_t rail) { return Window() ? Window()->RailMillivolts(rail) : 0; }
int SimSensorSetTachDivisor(uint32_t tach, uint32_t divisor) {
    return Window() && Window()->SetDivisor(tach, divisor) ? 0 : -1;
}
uint8_t SimMonitorWindowPeek(uint8_t reg) { return Window() ? Window()->Peek(reg) : 0xFF; }

}  // extern "C"
