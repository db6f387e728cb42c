/*
 * Defines the data that updaters see as exports, the state shared within the module, and the
 * function that replaces the message text.
 */
#include "flash/module_state.h"

#include <cstring>

#include "flash/board_identity.h"

extern "C" {
KDEFEXPORT char FLOQ_mb[20] = FLOQ_BOARD_MODEL;
KDEFEXPORT char FLOQ_customer[8] = FLOQ_BOARD_CUSTOMER;
KDEFEXPORT char FLOQ_major_version[4] = "90";
KDEFEXPORT char FLOQ_minor_version[4] = "50";
KDEFEXPORT uint32_t FLOQ_hardware_compatible_version = 1;
KDEFEXPORT char FLOQ_date[12] = "10/11/2024";
KDEFEXPORT uint32_t FLOQ_flash_size = 0x02000000;
// The update call ignores its flags argument while this is 0; the initial value lets the flags
// through.
KDEFEXPORT uint32_t FLOQ_caller_id = 0xFFFFFFFF;
KDEFEXPORT char FLOQ_Model_String[20] = "VELDOR K900-B NET";
KDEFEXPORT uint32_t FLOQ_systemflag = 6;
KDEFEXPORT uint32_t FLOQ_pmbase = 0x1800;
KDEFEXPORT uint32_t FLOQ_A_S5_Pkg = 7;
KDEFEXPORT uint32_t FLOQ_logo = 1;
KDEFEXPORT uint8_t FLOQ_product = 0;
KDEFEXPORT uint32_t FLOQ_boot_block_version = 0;
KDEFEXPORT uint32_t FLOQ_block_count = 0;
KDEFEXPORT char FLOQ_message[kFloqMessageSize] = "";
}

namespace floq {

constinit ModuleState g_module{0, 0};

void SetMessage(const char* text) {
    const size_t n = std::strlen(text);
    // A text of 142 or more characters is cut to 141, leaving room for the terminator.
    const size_t copy = n < kFloqMessageSize ? n : kFloqMessageSize - 1;
    std::memcpy(FLOQ_message, text, copy);
    FLOQ_message[copy] = '\0';
}

}  // namespace floq
