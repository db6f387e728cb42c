// Control functions of the BIOS's variable mailbox.
#include "sim/control/mailbox.h"

#include "sim/firmware/variable_mailbox.h"

extern "C" {

void SimMailboxUnanswered(int on) { sim::SetMailboxUnanswered(on != 0); }

uint32_t SimMailboxRequestCount(void) {
    const auto* s = sim::MailboxStats();
    return s ? s->requests : 0;
}

}  // extern "C"
