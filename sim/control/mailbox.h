/* The BIOS's variable mailbox. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API void SimMailboxUnanswered(int on); /* leave every mailbox request unanswered */
SIM_API uint32_t SimMailboxRequestCount(void);

SIM_DECLS_END
