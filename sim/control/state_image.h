/* The board's state as the bytes of a state file, for tools that read and
   write the file themselves (locking it, checking it is a regular file).
   Part of the simulated driver's control API (sim/control.h). */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

/* Encodes the state of the devices that keep any (flash, variables, CMOS), as a state file holds
   it, into a buffer of the simulator's, valid until the next SimStateBytes or SimLoadStateBytes;
   *size gets its length. */
SIM_API const uint8_t* SimStateBytes(uint32_t* size);
/* The same bytes without copying the devices' state: *count pieces, to be written one after the
   other, in buffers of the simulator's valid until the board next changes or the next SimStatePieces,
   SimStateBytes or SimLoadStateBytes. Returns 1 when they are the bytes the board last loaded with
   SimLoadStateBytes (the file they came from holds them already), else 0. */
typedef struct SimStatePiece {
    const uint8_t* data;
    uint32_t size;
} SimStatePiece;
SIM_API int SimStatePieces(const SimStatePiece** pieces, uint32_t* count);
/* Loads a state file's bytes, all or nothing: 0, or -1 with the board unchanged and the reason, NUL
   terminated and cut to reasonSize, in reason (when not null). */
SIM_API int SimLoadStateBytes(const void* data, uint32_t size, char* reason, uint32_t reasonSize);
/* The live sections (devices' registers, the board's clock) the state loaded last lacked, those
   devices having started as powered on: their names separated by ", ", NUL terminated and cut to
   size, in names; returns how many. */
SIM_API uint32_t SimStateMissingSections(char* names, uint32_t size);

SIM_DECLS_END
