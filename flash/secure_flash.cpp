/*
 * Talks to the BIOS's secure-flash handler through software SMIs, passing each request in a
 * physically addressed buffer. SetUpSecureFlash has to succeed first; after that the cached
 * capability answer gates both loading and verification. Result bytes are preset to read as
 * failure, so an SMI nobody serves is taken as a refusal. All state sits in g_secure.
 */
#include "flash/secure_flash.h"

#include <cstring>

#include "flash/driver_calls.h"
#include "flash/dsdt_lookup.h"
#include "platform/little_endian.h"

namespace floq {
namespace {

constexpr uint8_t kSmiLoad = 0x1D, kSmiCapability = 0x1E, kSmiVerify = 0x1F;
constexpr uint32_t kCapabilitySize = 512, kLoadRequestSize = 256, kVerifyRequestSize = 256;
constexpr uint32_t kCapabilityCleared = 259;
constexpr uint8_t kUnanswered = 0xFF;  // preset result: a request no handler served is refused

struct SecureFlash {
    PhysBuffer capability, loadRequest, chunk, verifyRequest;
    uint32_t kopw[8];
    bool kopwFound;
    bool ready;
    int8_t available;  // -1 not asked yet
};
constinit SecureFlash g_secure{{}, {}, {}, {}, {}, false, false, -1};

// The request's address travels as two 32-bit halves, so the buffers may lie anywhere.
void Raise(uint8_t command, const PhysBuffer& request) {
    KesmoRegisterImage image{};
    image.word[1] = Low32(request.phys);
    image.word[2] = High32(request.phys);
    RaiseSmi(command, image);
}

}  // namespace

bool SetUpSecureFlash(const uint32_t** kopw) {
    if (!g_secure.ready) {
        g_secure.kopwFound = LookupDsdtRecord("KOPW", g_secure.kopw, 8);
        const uint32_t* k = g_secure.kopwFound ? g_secure.kopw : nullptr;
        // KOPW fields 4 to 7 give the buffers' physical addresses in this order; without the
        // record, 0 is passed for each.
        if (!AcquireBuffer(g_secure.capability, k ? k[4] : 0, kCapabilitySize, false) ||
            !AcquireBuffer(g_secure.loadRequest, k ? k[5] : 0, kLoadRequestSize, false) ||
            !AcquireBuffer(g_secure.chunk, k ? k[6] : 0, kCapsulePieceSize, false) ||
            !AcquireBuffer(g_secure.verifyRequest, k ? k[7] : 0, kVerifyRequestSize, false)) {
            // All four are released whichever acquisition failed, and ready stays false.
            ReleaseBuffer(g_secure.capability);
            ReleaseBuffer(g_secure.loadRequest);
            ReleaseBuffer(g_secure.chunk);
            ReleaseBuffer(g_secure.verifyRequest);
            g_secure.kopwFound = false;
            return false;
        }
        g_secure.ready = true;
    }
    *kopw = g_secure.kopwFound ? g_secure.kopw : nullptr;
    return true;
}

bool SecureFlashAvailable() {
    if (g_secure.available < 0) {
        // Asking before setup leaves available at -1, so the query can still happen later.
        if (!g_secure.ready) return false;
        std::memset(g_secure.capability.lin, 0, kCapabilityCleared);
        Raise(kSmiCapability, g_secure.capability);
        // Both leading bytes must be nonzero; they were cleared above, so an unanswered query
        // yields 0.
        g_secure.available = g_secure.capability.lin[0] != 0 && g_secure.capability.lin[1] != 0 ? 1 : 0;
    }
    return g_secure.available == 1;
}

bool LoadCapsulePiece(const uint8_t* source, uint32_t offset, uint32_t size) {
    if (!SecureFlashAvailable()) return false;
    if (size > kCapsulePieceSize) size = kCapsulePieceSize;
    uint8_t* q = g_secure.loadRequest.lin;
    const uint64_t chunk = static_cast<uint64_t>(g_secure.chunk.phys);
    le::Store64(q, chunk);
    le::Store32(q + 8, offset);
    le::Store32(q + 12, size);
    // The request holds the chunk address at 0, the offset at 8, the size at 12 and the result at
    // 16; 1 is preset and only 0 counts as success.
    q[16] = 1;
    std::memcpy(g_secure.chunk.lin, source, size);
    Raise(kSmiLoad, g_secure.loadRequest);
    return q[16] == 0;
}

bool VerifyCapsule(uint8_t policy, uint32_t imageSize) {
    if (!SecureFlashAvailable() || imageSize == 0) return false;
    uint8_t* q = g_secure.verifyRequest.lin;
    std::memset(q, 0, kVerifyRequestSize);
    const uint32_t kind = 7;
    q[0] = policy;
    le::Store32(q + 1, kind);
    // The fields are packed: the kind fills bytes 1 to 4 and the size bytes 21 to 24, neither on a
    // 4-byte boundary.
    le::Store32(q + 21, imageSize);
    q[29] = kUnanswered;
    Raise(kSmiVerify, g_secure.verifyRequest);
    return q[29] == 0;
}

}  // namespace floq
