#include "flash/module_state.h"

#include <cstring>

extern "C" {
KEXPORT char FLOQ_mb[20] = "VELDOR-K900-B-NET";
KEXPORT char FLOQ_customer[8] = "QUOR";
KEXPORT char FLOQ_major_version[4] = "90";
KEXPORT char FLOQ_minor_version[4] = "50";
KEXPORT uint32_t FLOQ_hardware_compatible_version = 1;
KEXPORT char FLOQ_date[12] = "10/11/2024";
KEXPORT uint32_t FLOQ_flash_size = 0x02000000;
KEXPORT uint32_t FLOQ_caller_id = 0xFFFFFFFF;
KEXPORT char FLOQ_Model_String[20] = "VELDOR K900-B NET";
KEXPORT uint32_t FLOQ_systemflag = 6;
KEXPORT uint32_t FLOQ_pmbase = 0x1800;
KEXPORT uint32_t FLOQ_A_S5_Pkg = 7;
KEXPORT uint32_t FLOQ_logo = 1;
KEXPORT uint8_t FLOQ_product = 0;
KEXPORT uint32_t FLOQ_boot_block_version = 0;
KEXPORT uint32_t FLOQ_block_count = 0;
KEXPORT char FLOQ_message[kFloqMessageSize] = "";
}

namespace floq {

constinit ModuleState g_module{0, 0};

void SetMessage(const char* text) {
    const size_t n = std::strlen(text);
    const size_t copy = n < kFloqMessageSize ? n : kFloqMessageSize - 1;
    std::memcpy(FLOQ_message, text, copy);
    FLOQ_message[copy] = '\0';
}

}  // namespace floq
