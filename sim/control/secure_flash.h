/* The secure-flash service: requests 0 capability, 1 capsule piece, 2 verification. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API void SimSecureFlashRefuse(uint32_t request, int refuse);
typedef struct SimSecureFlashStats {
    uint32_t capabilityQueries, piecesLoaded, piecesRefused, verifications, verificationsAccepted;
    uint32_t lastPolicy, lastVerifySize;
    uint64_t bytesLoaded;
} SimSecureFlashStats;
/* Gives -1 and leaves out untouched when out is null or there are no secure-flash statistics to
   copy; otherwise fills in the whole structure. */
SIM_API int SimSecureFlashStatistics(SimSecureFlashStats* out); /* 0 ok */

SIM_DECLS_END
