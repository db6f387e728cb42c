/* Common ground of the simulated board's control API: the export macro and the
   C linkage brackets. The functions are exported by the simulated driver
   (libKESMO.so, KESMO.dll) beside the driver operations; plain C with the
   default calling convention. */
#pragma once
#include <stdint.h>

#include "platform/callconv.h"

#if defined(KESMO_BUILDING_DRIVER)
#define SIM_API KEXPORT
#else
#define SIM_API KIMPORT
#endif

#ifdef __cplusplus
#define SIM_DECLS_BEGIN extern "C" {
#define SIM_DECLS_END }
#else
#define SIM_DECLS_BEGIN
#define SIM_DECLS_END
#endif
