/* UEFI variables of the BIOS's store. Fields: name in ASCII, GUID as
   "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", field of 1 to 4 bytes. Whole
   variables: name in ASCII, GUID in the EFI byte layout. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API int SimReadVariableField(const char* name, const char* guid, uint32_t offset, uint32_t size,
                                 uint32_t* value); /* 0 ok, -1 no such variable or field */
SIM_API int SimWriteVariableField(const char* name, const char* guid, uint32_t offset, uint32_t size,
                                  uint32_t value); /* 0 ok, -1 no such variable or field */
SIM_API int SimVariableSize(const char* name, const char* guid); /* bytes, -1 no such variable */

SIM_API int SimGetVariableData(const char* name, const uint8_t guid[16], void* data, uint32_t* size,
                               uint32_t* attributes); /* 0 ok, -1 missing, -2 buffer too small (*size set) */
SIM_API void SimSetVariableData(const char* name, const uint8_t guid[16], const void* data, uint32_t size,
                                uint32_t attributes); /* size 0 deletes */

SIM_DECLS_END
