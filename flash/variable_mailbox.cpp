/*
 * Reads and sets UEFI variables by handing the BIOS a command block that points to a request,
 * which in turn points to name and data buffers. A caller opens the mailbox, makes its calls and
 * closes it. Get and set both fill the buffers in g_mailbox and then go through Request; as those
 * buffers are shared, only one request can be in progress at a time.
 */
#include "flash/variable_mailbox.h"

#include <cstring>

#include "flash/driver_calls.h"
#include "flash/dsdt_lookup.h"
#include "platform/little_endian.h"

namespace floq {
namespace {

constexpr uint8_t kMailboxCommand = 0xEF;
constexpr uint32_t kOpGet = 1, kOpSet = 3;
constexpr uint32_t kCommandSize = 128, kRequestSize = 128, kNameSize = 512;
constexpr uint32_t kCommandCleared = 48;

struct Mailbox {
    PhysBuffer command, request, name, data;
    bool open;
};
constinit Mailbox g_mailbox{};

// Sends the filled request and decodes the answer. The first word carries the op above the command
// byte, so a get is 0x1EF and a set 0x3EF. If the low byte still reads 0xEF afterwards, nobody
// answered; otherwise byte 1 is the status code and bit 0 of the word at 24 the error flag.
uint64_t Request(uint32_t op) {
    uint8_t* cmd = g_mailbox.command.lin;
    std::memset(cmd, 0, kCommandCleared);
    // Only 32 address bits travel, so the buffers have to lie below 4 GiB.
    const uint32_t requestAt = Low32(g_mailbox.request.phys);
    const uint32_t word0 = (op << 8) | kMailboxCommand;
    le::Store32(cmd + 4, requestAt);
    le::Store32(cmd, word0);
    KesmoRegisterImage image{};
    image.word[4] = Low32(g_mailbox.command.phys);
    RaiseSmi(kMailboxCommand, image);
    const uint32_t answer = le::Load32(cmd);
    const uint32_t flags = le::Load32(cmd + 24);
    if ((answer & 0xFF) == kMailboxCommand) return kMailboxUnanswered;
    return MailboxStatus((flags & 1) != 0, static_cast<uint8_t>(answer >> 8));
}

// Copies the name with its terminator into the name buffer; false for a name over 255 characters.
bool CopyName(const char16_t* name) {
    // A 255-character name stops the loop at 255 and, with its terminator, fills the 512 bytes
    // exactly; a longer one gets to 256 and is refused.
    uint32_t chars = 0;
    while (chars <= kMailboxNameChars && name[chars] != 0) ++chars;
    if (chars > kMailboxNameChars) return false;
    std::memcpy(g_mailbox.name.lin, name, 2 * chars);
    std::memset(g_mailbox.name.lin + 2 * chars, 0, 2);
    return true;
}

void FillRequest(const uint8_t* guid, uint32_t attributes, uint32_t size) {
    uint8_t* q = g_mailbox.request.lin;
    // After the 16 GUID bytes these land at 16, 20, 24 and 28; MailboxGetVariable reads the
    // attributes and size back from 20 and 24.
    const uint32_t fields[4] = {Low32(g_mailbox.name.phys), attributes, size, Low32(g_mailbox.data.phys)};
    std::memcpy(q, guid, 16);
    std::memcpy(q + 16, fields, sizeof fields);
}

}  // namespace

uint64_t MailboxStatus(bool errorFlag, uint8_t code) {
    if (!errorFlag) return kEfiSuccess;
    switch (code) {
        case 0x82: return kEfiInvalidParameter;
        case 0x85: return kEfiBufferTooSmall;
        case 0x86: return kEfiUnsupported;
        case 0x87: return kEfiDeviceError;
        case 0x8E: return kEfiNotFound;
        default: return kEfiAborted;
    }
}

bool OpenVariableMailbox() {
    if (g_mailbox.open) return true;
    uint32_t kotr[6] = {};
    const bool found = LookupDsdtRecord("KOTR", kotr, 6);
    const uint32_t* k = found ? kotr : nullptr;
    // KOTR fields 2 to 5 give the four buffer addresses in this order; 0 is passed when there is
    // no record.
    if (!AcquireBuffer(g_mailbox.command, k ? k[2] : 0, kCommandSize, true) ||
        !AcquireBuffer(g_mailbox.request, k ? k[3] : 0, kRequestSize, true) ||
        !AcquireBuffer(g_mailbox.name, k ? k[4] : 0, kNameSize, true) ||
        !AcquireBuffer(g_mailbox.data, k ? k[5] : 0, kMailboxDataSize, true)) {
        CloseVariableMailbox();
        return false;
    }
    g_mailbox.open = true;
    return true;
}

void CloseVariableMailbox() {
    ReleaseBuffer(g_mailbox.command);
    ReleaseBuffer(g_mailbox.request);
    ReleaseBuffer(g_mailbox.name);
    ReleaseBuffer(g_mailbox.data);
    g_mailbox.open = false;
}

uint64_t MailboxGetVariable(const char16_t* name, const uint8_t* guid, uint32_t* attributes, uint64_t* size,
                            void* data) {
    if (name == nullptr || guid == nullptr || size == nullptr || !g_mailbox.open) return kEfiInvalidParameter;
    if (!CopyName(name)) return kEfiInvalidParameter;
    // The BIOS is never told the buffer holds more than it does.
    uint32_t wanted = kMailboxDataSize;
    if (data != nullptr && *size < kMailboxDataSize) wanted = static_cast<uint32_t>(*size);
    FillRequest(guid, 0, wanted);
    std::memset(g_mailbox.data.lin, 0, wanted);
    const uint64_t status = Request(kOpGet);
    if (status == kMailboxUnanswered) return status;
    // An answered request hands this size word back in *size, errors included; an unanswered one
    // leaves *size alone.
    const uint32_t answered = le::Load32(g_mailbox.request.lin + 24);
    if (status == kEfiSuccess) {
        if (data != nullptr) {
            // Bounded by the answer, the caller's room and the mailbox buffer: an answer of 40 for
            // a 16-byte caller copies 16.
            uint64_t copy = answered < *size ? answered : *size;
            if (copy > kMailboxDataSize) copy = kMailboxDataSize;
            std::memcpy(data, g_mailbox.data.lin, static_cast<size_t>(copy));
        }
        if (attributes != nullptr) std::memcpy(attributes, g_mailbox.request.lin + 20, 4);
    }
    *size = answered;
    return status;
}

uint64_t MailboxSetVariable(const char16_t* name, const uint8_t* guid, uint32_t attributes, uint64_t size,
                            const void* data) {
    if (name == nullptr || guid == nullptr || data == nullptr || !g_mailbox.open) return kEfiInvalidParameter;
    // The set limit lies below the data buffer's 0x20000 bytes, so the copy further down fits.
    if (size > kMailboxSetLimit || !CopyName(name)) return kEfiInvalidParameter;
    FillRequest(guid, attributes, static_cast<uint32_t>(size));
    std::memcpy(g_mailbox.data.lin, data, static_cast<size_t>(size));
    return Request(kOpSet);
}

}  // namespace floq
