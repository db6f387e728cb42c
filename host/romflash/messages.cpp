#include "host/romflash/messages.h"

#include "flash/module_state.h"

namespace romflash {

// The expected board texts are written out in these literals and not taken from a constant, so a
// change of the board identity has to be repeated here by hand.
const char* CodeMeaning(uint32_t code) {
    switch (code) {
        case floq::kOk: return "success";
        case floq::kErrProjectCode: return "the current BIOS's project code is not \"Q7120\"";
        case floq::kErrModel: return "the current BIOS's model text is not \"VELDOR-K900-B-NET\"";
        case floq::kErrCustomer: return "the current BIOS's customer text is not \"QUOR\"";
        case floq::kErrFormatByte: return "the boot identity block's format byte is above 1";
        case floq::kErrRegionSignature:
            return "partial update refused: a region of the current flash lacks its firmware-volume signature";
        case floq::kErrIdentityBlock:
            return "the boot identity block was not found or the flash could not be mapped to look for it";
        case floq::kErrDriver: return "the flash window or a buffer could not be mapped or allocated";
        case floq::kErrBufferSize: return "the caller's buffer is smaller than 32 MiB";
        case floq::kErrCallerId: return "FLOQ_check_bios_image refused the caller id";
        case floq::kErrCapsuleFormat: return "the capsule header is not the expected one";
        case floq::kErrSecureLoad: return "the capsule size is wrong, or loading it into the BIOS failed";
        case floq::kErrSecurity:
            return "the BIOS refused verification, or its secure-flash service is not available";
        case floq::kErrFlashVerification: return "a block of the flash did not verify after writing";
        case floq::kErrUnknownPreCheck: return "unknown pre-check type";
        // Keeps the result non-null for unlisted codes; the phrase leaves out the number, so a
        // caller has to print that itself.
        default: return "a code the module does not document";
    }
}

const char* IdentityBlockAdvice(IdentityCause cause, bool reading) {
    switch (cause) {
        case IdentityCause::BlockLost:
            return reading ? "The flash maps, and holds no boot identity block: the image cannot be read without "
                             "one. An update with --skip-board-check (--flags 0x8, UPD_SKIP_BOARD_CHECK) writes it "
                             "again."
                           : "The flash maps, and holds no boot identity block, so the board checks cannot be made. "
                             "An update with --skip-board-check (--flags 0x8, UPD_SKIP_BOARD_CHECK) skips them and "
                             "writes the block again.";
        case IdentityCause::FlashUnmapped:
            return "The module could not read the board: the flash could not be mapped (a mapping or driver "
                   "failure), so nothing is known of its boot identity block. Do not skip the board check: see "
                   "that the hardware-access driver is loaded and runs, then run romflash again.";
        case IdentityCause::BlockReadable:
            return "The flash holds its boot identity block, but the module could not map the flash to read it (a "
                   "mapping or driver failure). Do not skip the board check: run romflash again.";
    }
    return "";
}

const char* IdentityCauseName(IdentityCause cause) {
    switch (cause) {
        case IdentityCause::BlockLost: return "identity block lost";
        case IdentityCause::FlashUnmapped: return "flash not mapped";
        case IdentityCause::BlockReadable: return "identity block readable";
    }
    return "";
}

}  // namespace romflash
