// The board this module updates, as the boot identity block of its flash
// names it: where the block is found, its layout, and the texts the board
// checks compare. The module's exported board texts (FLOQ_mb, FLOQ_customer)
// are the same literals.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Literals, because the exported text arrays are initialised from them.
#define FLOQ_BOARD_MODEL "VELDOR-K900-B-NET"
#define FLOQ_BOARD_CUSTOMER "QUOR"

namespace floq {

inline constexpr size_t kBootIdentityBlockSize = 157;
inline constexpr uint8_t kIdentityAnchorGuid[16] = {0x19, 0x4F, 0xC1, 0x4C, 0x26, 0xC6, 0xB6, 0x4A,
                                                    0x9D, 0xEA, 0xCA, 0x6C, 0x01, 0xFD, 0x10, 0xCD};
inline constexpr char kBootEfiSignature[] = "$BOOTEFI$";  // the block's first 9 bytes

// Fields of the block: offset and length in bytes.
struct IdentityField {
    size_t offset;
    size_t size;
};
inline constexpr IdentityField kFormatByteField{11, 1};
inline constexpr IdentityField kModelField{14, 60};
inline constexpr IdentityField kCustomerField{74, 32};
inline constexpr IdentityField kProjectCodeField{106, 5};

inline constexpr char kBoardModel[] = FLOQ_BOARD_MODEL;
inline constexpr char kBoardCustomer[] = FLOQ_BOARD_CUSTOMER;
inline constexpr char kProjectCode[] = "Q7120";

constexpr bool FitsBlock(IdentityField f) { return f.offset + f.size <= kBootIdentityBlockSize; }
static_assert(FitsBlock(kFormatByteField) && FitsBlock(kModelField) && FitsBlock(kCustomerField) &&
              FitsBlock(kProjectCodeField));
// The texts compare with their terminator, which lies inside the field; the project code has none.
static_assert(sizeof kBoardModel <= kModelField.size && sizeof kBoardCustomer <= kCustomerField.size &&
              sizeof kProjectCode - 1 == kProjectCodeField.size);
static_assert(sizeof kBootEfiSignature - 1 <= kFormatByteField.offset);  // before the first field

// Whether a whole block (kBootIdentityBlockSize bytes at `block`) names this board's project.
inline bool HoldsProjectCode(const uint8_t* block) {
    return std::memcmp(block + kProjectCodeField.offset, kProjectCode, kProjectCodeField.size) == 0;
}

}  // namespace floq
