/* The chipset's GPIO pads, by the physical address of a pad's first configuration word
   (0xE0000000 | port id << 16 | offset; answered by sim/control_pch_gpio.cpp). -1 for no pad there. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API int SimPchPadConfig(uint32_t address, uint32_t* word);   /* the word as it reads now */
SIM_API int SimPchPadSetConfig(uint32_t address, uint32_t word); /* the receive state stays the pad's own */
SIM_API int SimPchPadDrive(uint32_t address, int high);          /* the board drives the pad's line */
SIM_API int SimPchPadLevel(uint32_t address);                    /* the line: 1 high, 0 low */

SIM_DECLS_END
