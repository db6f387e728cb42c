/* Segment callbacks received from the update module. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint32_t SimSegmentCallbackCount(void);
/* Called for every segment callback as it arrives, with the callback value and the 17-byte record.
   One listener at a time; a null function removes it, and so does selecting or resetting the board. */
typedef void (*SimSegmentListenerFn)(void* context, uint32_t callbackValue, const uint8_t record[17]);
SIM_API void SimSetSegmentListener(SimSegmentListenerFn listener, void* context);
SIM_API int SimSegmentRecordAt(uint32_t index, void* record); /* copies the 17-byte record; 0 ok, -1 past the end */

SIM_DECLS_END
