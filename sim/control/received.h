/* What the board's devices received from the libraries: a log of SMBus
   transactions with their outcome, MSR writes and overclocking mailbox
   commands with their completion, from the board's build (or the last
   SimReceivedClear) on; and, for every SMBus register, the smallest and the
   largest value it ever took by an acknowledged write since the board was
   built (answered by sim/received_log.cpp). */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

enum SimReceivedKind {
    SIM_RECEIVED_SMBUS = 0,         /* device: 7-bit address, reg: command, flags: SIM_RECEIVED_READ/WORD,
                                       outcome: SimSmbusOutcome, value: the data written or read */
    SIM_RECEIVED_MSR_WRITE = 1,     /* device: MSR index, outcome: 0 taken, 1 refused (reserved bits), value */
    SIM_RECEIVED_MAILBOX = 2,       /* device: command, reg: domain | sub-index << 8, outcome: completion code,
                                       value: the command's data word */
    SIM_RECEIVED_MAILBOX_READ = 3,  /* a read of the mailbox the fault layer disturbed: outcome 1 shown busy,
                                       2 unstable; value: what the read showed */
    SIM_RECEIVED_LOCK_LOOK = 4,     /* the OS read the PM1 event block before trying the global lock:
                                       outcome 1 when the firmware held the lock then, 0 when not */
    SIM_RECEIVED_MAP_REFUSED = 5,   /* a mapping the board refused: value the physical address, reg the length */
    SIM_RECEIVED_VARIABLE = 6       /* a field request to the BIOS's variable service: device a hash of the
                                       variable's name and GUID, reg the field offset, flags SIM_RECEIVED_READ
                                       for a read and the field size in bits 15:8, outcome 0 answered, 1 left
                                       unanswered; value the data word (written, or answered) */
};
enum SimReceivedFlags { SIM_RECEIVED_READ = 1, SIM_RECEIVED_WORD = 2 };
enum SimSmbusOutcome {
    SIM_SMBUS_ACKNOWLEDGED = 0, SIM_SMBUS_NOT_ACKNOWLEDGED = 1, SIM_SMBUS_BUS_ERROR = 2,
    SIM_SMBUS_LOST = 3 /* the controller went idle without reporting the end */
};

typedef struct SimReceivedRecord {
    uint32_t kind;
    uint32_t device;
    uint32_t reg;
    uint32_t flags;
    uint32_t outcome;
    uint32_t reserved;
    uint64_t value;
    uint64_t timeUs; /* board time when the device received it */
} SimReceivedRecord;

SIM_API uint32_t SimReceivedCount(void);
SIM_API int SimReceivedAt(uint32_t index, SimReceivedRecord* out); /* 0 ok, -1 beyond the log */
SIM_API void SimReceivedClear(void);      /* empties the log (the SMBus ranges stay) */
SIM_API uint64_t SimReceivedDropped(void); /* records that did not fit since the log was last emptied */
/* The extremes of the acknowledged writes to one SMBus register (a word write counts as one value
   of its command). Returns the number of such writes; min and max untouched when 0 */
SIM_API uint32_t SimSmbusWrittenRange(uint8_t address, uint8_t command, int word, uint32_t* min,
                                      uint32_t* max);

SIM_DECLS_END
