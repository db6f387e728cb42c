#include "host/romflash/update_module.h"

#include <cstring>

#include "flash/module_state.h"

namespace romflash {

bool UpdateModule::Load() {
    if (!library_.Load(ModuleBaseName())) {
        error_ = library_.Error();
        return false;
    }
    struct Want {
        const char* name;
        void** slot;
    };
    void* found[8] = {};
    const Want wants[] = {
        {"FLOQ_check_bios_sw_version", &found[0]}, {"FLOQ_check_bios_image", &found[1]},
        {"FLOQ_update_bios_firmware", &found[2]},  {"FLOQ_get_bios_image", &found[3]},
        {"FLOQ_platform_specific_update_pre_check", &found[4]}, {"FLOQ_caller_id", &found[5]},
        {"FLOQ_block_count", &found[6]},           {"FLOQ_message", &found[7]},
    };
    for (const Want& w : wants) {
        *w.slot = library_.Symbol(w.name);
        if (*w.slot == nullptr) {
            error_ = library_.Path() + " does not export " + w.name;
            library_.Unload();
            return false;
        }
    }
    // Nothing verifies these casts: the order of the array must match the table above, and the
    // types the module's real signatures.
    checkSwVersion = reinterpret_cast<FloqVersionFn>(found[0]);
    checkImage = reinterpret_cast<FloqImageFn>(found[1]);
    updateFirmware = reinterpret_cast<FloqImageFn>(found[2]);
    getImage = reinterpret_cast<FloqGetImageFn>(found[3]);
    preCheck = reinterpret_cast<FloqPreCheckFn>(found[4]);
    callerId_ = static_cast<uint32_t*>(found[5]);
    blockCount_ = static_cast<const volatile uint32_t*>(found[6]);
    message_ = static_cast<const char*>(found[7]);
    return true;
}

// Returns a copy, which later changes by the module do not touch; before a successful Load it is
// empty.
std::string UpdateModule::Message() const {
    if (message_ == nullptr) return {};
    return std::string(message_, strnlen(message_, kFloqMessageSize));
}

std::string UpdateModule::ExportedText(const char* name, size_t capacity) const {
    const char* text = static_cast<const char*>(library_.Symbol(name));
    return text == nullptr ? std::string() : std::string(text, strnlen(text, capacity));
}

uint32_t UpdateModule::ExportedWord(const char* name) const {
    const uint32_t* word = static_cast<const uint32_t*>(library_.Symbol(name));
    return word == nullptr ? 0 : *word;
}

}  // namespace romflash

namespace romflash {

ModuleIdentity UpdateModule::Identity() const {
    const auto text = [this](const char* name, size_t size) {
        const auto* p = static_cast<const char*>(library_.Symbol(name));
        return p == nullptr ? std::string() : std::string(p, strnlen(p, size));
    };
    ModuleIdentity id;
    id.mb = text("FLOQ_mb", 20);
    id.modelString = text("FLOQ_Model_String", 20);
    id.customer = text("FLOQ_customer", 8);
    id.majorVersion = text("FLOQ_major_version", 4);
    id.minorVersion = text("FLOQ_minor_version", 4);
    id.date = text("FLOQ_date", 12);
    if (const auto* size = static_cast<const uint32_t*>(library_.Symbol("FLOQ_flash_size"))) id.flashSize = *size;
    return id;
}

}  // namespace romflash
