// Control functions of the BIOS's secure-flash service.
#include "sim/control/secure_flash.h"

#include "sim/firmware/secure_flash_service.h"

extern "C" {

void SimSecureFlashRefuse(uint32_t request, int refuse) {
    // Numbers above 2 are dropped before the cast, without telling the caller.
    if (request <= 2) sim::SecureFlashRefuse(static_cast<sim::secure_flash::Refusal>(request), refuse != 0);
}

int SimSecureFlashStatistics(SimSecureFlashStats* out) {
    const auto* s = sim::SecureFlashStats();
    // Without statistics *out stays untouched. The initialiser below goes by position, so its
    // order must follow the fields of SimSecureFlashStats.
    if (s == nullptr || out == nullptr) return -1;
    *out = SimSecureFlashStats{s->capabilityQueries, s->piecesLoaded, s->piecesRefused, s->verifications,
                               s->verificationsAccepted, s->lastPolicy, s->lastVerifySize, s->bytesLoaded};
    return 0;
}

}  // extern "C"
