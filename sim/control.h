/* Control API of the simulated board: pick a board, inject faults, read the
   counters, the trace and the logs, save and load the board's state. One
   header per device under sim/control/; this one includes them all. */
#pragma once
#include "sim/control/api.h"

#include "sim/control/board.h"
#include "sim/control/cmos_ports.h"
#include "sim/control/counters.h"
#include "sim/control/fans.h"
#include "sim/control/faults.h"
#include "sim/control/firmware.h"
#include "sim/control/flash.h"
#include "sim/control/mailbox.h"
#include "sim/control/memory.h"
#include "sim/control/msr.h"
#include "sim/control/pch_gpio.h"
#include "sim/control/port_log.h"
#include "sim/control/secure_flash.h"
#include "sim/control/sensors.h"
#include "sim/control/segments.h"
#include "sim/control/smbus.h"
#include "sim/control/smi_log.h"
#include "sim/control/state.h"
#include "sim/control/super_io.h"
#include "sim/control/trace.h"
#include "sim/control/variables.h"
#include "sim/control/virtual_time.h"
