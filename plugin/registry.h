// The host's item registry (NEMLO), imported by name. The registry calls an
// item's three entry points without a context argument, so every offered
// item gets entry points of its own.
#pragma once
#include "platform/callconv.h"
#include "model/item_types.h"

using ItemInfoProc = void(KCDECL*)(ItemDescriptor* descriptor);
using ItemGetProc = void(KCDECL*)(ItemStatus* pStatus);
using ItemSetProc = void(KCDECL*)(ItemStatus* pStatus);

#if defined(NEMLO_BUILDING_REGISTRY)
#define NEMLO_API KEXPORT
#else
#define NEMLO_API KIMPORT
#endif

extern "C" NEMLO_API void KSTDCALL Register(ItemInfoProc info, ItemGetProc get, ItemSetProc set);
