/* Control functions an updater tool uses to follow an update on the simulated
   board as it runs. Exported by the simulated driver beside control.h. */
#pragma once
#include <stdint.h>

#include "sim/control.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Called for every segment callback the driver receives (SEG32_CALLBACK), as it
   arrives, with the callback value and the 17-byte record. */
typedef void (*SimSegmentListenerFn)(void* context, uint32_t callbackValue, const uint8_t record[17]);
/* One listener at a time; a null function removes it. Selecting or resetting
   the board removes it too. */
SIM_API void SimSetSegmentListener(SimSegmentListenerFn listener, void* context);

#ifdef __cplusplus
}
#endif
