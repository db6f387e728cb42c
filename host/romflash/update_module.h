// The update module as an updater sees it: loaded at run time from beside the
// program and reached only through its exported names.
#pragma once
#include <cstdint>
#include <string>

#include "flash/exports.h"
#include "host/common/plugin_loader.h"

namespace romflash {

// The module of the updater's own width: a 64-bit process can load only the 64-bit module.
inline const char* ModuleBaseName() { return sizeof(void*) == 8 ? "romwright64" : "romwright32"; }

// What the module's exported data says of itself and its board; texts empty and numbers 0 where an
// export is missing.
struct ModuleIdentity {
    std::string mb, modelString, customer, majorVersion, minorVersion, date;
    uint32_t flashSize = 0;
};

class UpdateModule {
public:
    // Loads the module and looks up every export the updater uses; false with Error() set otherwise.
    bool Load();
    void Unload() { library_.Unload(); }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return library_.Path(); }

    FloqVersionFn checkSwVersion = nullptr;
    FloqImageFn checkImage = nullptr;
    FloqImageFn updateFirmware = nullptr;
    FloqGetImageFn getImage = nullptr;
    FloqPreCheckFn preCheck = nullptr;

    void SetCallerId(uint32_t id) { *callerId_ = id; }
    uint32_t BlockCount() const { return *blockCount_; }
    // FLOQ_message, read no further than the module's message area.
    std::string Message() const;
    // An exported text of the module (FLOQ_Model_String, FLOQ_date...), read no further than `capacity`;
    // empty when the module does not export it.
    std::string ExportedText(const char* name, size_t capacity) const;
    // An exported 32-bit word (FLOQ_flash_size...), 0 when the module does not export it.
    uint32_t ExportedWord(const char* name) const;
    ModuleIdentity Identity() const;

private:
    LoadedLibrary library_;
    std::string error_;
    uint32_t* callerId_ = nullptr;
    const volatile uint32_t* blockCount_ = nullptr;
    const char* message_ = nullptr;
};

}  // namespace romflash
