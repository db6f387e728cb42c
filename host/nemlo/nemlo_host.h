/* The host's side of the item registry (NEMLO): the entries the plug-in
   registered, in registration order. */
#pragma once
#include <stdint.h>

#include "plugin/registry.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NemloEntry {
    ItemInfoProc info;
    ItemGetProc get;
    ItemSetProc set;
} NemloEntry;

NEMLO_API uint32_t NemloEntryCount(void);
NEMLO_API int NemloEntryAt(uint32_t index, NemloEntry* out); /* 0 ok, -1 past the end */
NEMLO_API void NemloClear(void);                             /* forget every entry (before a new load) */

#ifdef __cplusplus
}
#endif
