/* What the board's supply rails deliver now, as their regulators' registers (and, for the
   chipset's 1.8 V primary rail, its two selecting pads) program them (answered by
   sim/control_regulators.cpp). */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

enum SimRail {
    SIM_RAIL_CPU_CORE = 0,          /* regulator controller 0x20, core output */
    SIM_RAIL_CPU_GRAPHICS = 1,      /* regulator controller 0x20, graphics output */
    SIM_RAIL_CPU_INPUT = 2,         /* input-rail regulator 0x22 */
    SIM_RAIL_MEMORY_CONTROLLER = 3, /* auxiliary regulator 0x10, register 3 */
    SIM_RAIL_PLL_TERMINATION = 4,   /* auxiliary regulator 0x10, register 2 */
    SIM_RAIL_CPU_SMALL_1V8 = 5,     /* auxiliary regulator 0x15, register 1 */
    SIM_RAIL_PCH_CORE = 6,          /* auxiliary regulator 0x15, register 2 */
    SIM_RAIL_PCH_PRIMARY_1V05 = 7,  /* auxiliary regulator 0x15, register 3 */
    SIM_RAIL_PCH_PRIMARY_1V8 = 8    /* selected by two chipset pads */
};
/* The rail's output in millivolts. 0 ok, -1 unknown rail or its regulator is not on the board */
SIM_API int SimRailMillivolts(uint32_t rail, int32_t* millivolts);

enum SimPmicOutput {
    SIM_PMIC_VDD_MV = 0, SIM_PMIC_VDDQ_MV, SIM_PMIC_VPP_MV,
    SIM_PMIC_VDD_FREQUENCY_KHZ, SIM_PMIC_VDDQ_FREQUENCY_KHZ, SIM_PMIC_VPP_FREQUENCY_KHZ,
    SIM_PMIC_LDO_1V8_MV, SIM_PMIC_LDO_1V0_MV,
    SIM_PMIC_CURRENT_CAPABILITY0_MA, SIM_PMIC_CURRENT_CAPABILITY1_MA, SIM_PMIC_CURRENT_CAPABILITY2_MA
};
/* One setting of the PMIC at a 7-bit address (0x48-0x4B). 0 ok, -1 no PMIC there or unknown output */
SIM_API int SimPmicValue(uint8_t address, uint32_t output, int32_t* value);

enum SimVrmSetting {
    SIM_VRM_CPU_LOADLINE_UOHM = 0,       /* regulator controller 0x20, core loop */
    SIM_VRM_CPU_CURRENT_PERCENT = 1,     /* of the loop's rated current */
    SIM_VRM_CPU_SWITCHING_KHZ = 2,
    SIM_VRM_GRAPHICS_LOADLINE_UOHM = 3,  /* regulator controller 0x20, graphics loop */
    SIM_VRM_GRAPHICS_CURRENT_PERCENT = 4,
    SIM_VRM_GRAPHICS_SWITCHING_KHZ = 5,
    SIM_VRM_INPUT_LOADLINE_UOHM = 6      /* input-rail regulator 0x22 */
};
/* A loop setting as the regulator's registers program it. 0 ok; -1 unknown setting or its
   regulator is not on the board; -2 the loop's phase groups are programmed differently */
SIM_API int SimVrmSettingValue(uint32_t setting, int32_t* value);

SIM_DECLS_END
