// Linux build of the plug-in: the loader's process-attach notice is an ELF
// constructor. The export "main" is TunelinkMain under a second name, given
// at link time (a C++ function may not be called main).
#include "plugin/library_entry.h"

// Lets a test deliver the other loader notices (thread attach/detach, process detach).
extern "C" KEXPORT int KSTDCALL TunelinkLibraryEntry(void* instance, uint32_t reason, void* reserved) {
    return plugin::TunelinkEntry(instance, reason, reserved);
}

__attribute__((constructor)) static void OnProcessAttach() { plugin::TunelinkEntry(nullptr, 1, nullptr); }
