/* The Super I/O chip: configuration registers, GPIO pins and the hardware-monitor banks
   (answered by sim/control_super_io.cpp). No key sequence, no port log, no side effects. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

/* Registers 0x00-0x2F are the chip's global ones whatever the device number */
SIM_API uint8_t SimSioConfigRead(uint8_t ldn, uint8_t reg);
SIM_API void SimSioConfigWrite(uint8_t ldn, uint8_t reg, uint8_t value);
SIM_API int SimSioInConfigMode(void); /* 1 while the chip is in configuration mode */

/* Register 0x4E is the bank select register whatever the bank */
SIM_API uint8_t SimHwmRead(uint8_t bank, uint8_t reg);
SIM_API void SimHwmWrite(uint8_t bank, uint8_t reg, uint8_t value);

/* Pins by their number (port x 10 + bit); -1 for a pin the chip does not have */
SIM_API int SimSioDrivePin(uint8_t pin, int high); /* the board drives the line (seen where the chip does not) */
SIM_API int SimSioPinLevel(uint8_t pin);           /* 1 high, 0 low */
SIM_API int SimSioPinIsDriven(uint8_t pin);        /* 1 when the chip drives it (an enabled output) */

SIM_DECLS_END
