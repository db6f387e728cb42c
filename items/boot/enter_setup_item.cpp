/*
 * Requests the firmware setup by reading the first byte of OsIndications, ORing in bit 0 and
 * writing it back: 0x04 becomes 0x05. The result is reported through the status field.
 */
#include "items/boot/enter_setup_item.h"

#include "firmware/bios_variable_names.h"
#include "firmware/bios_variables.h"

namespace plugin {

void C_ENTER_SETUP_ITEM::SetItem(ItemStatus* pStatus) {
    using firmware::kGlobalVariableGuid;
    using firmware::kOsIndicationsVariableName;
    uint32_t indications = 0;
    // Without the old byte a write would clear the OS's other indications.
    if (!firmware::TryGetBiosVariable(kOsIndicationsVariableName, &kGlobalVariableGuid, 0, 1, &indications) ||
        !firmware::TrySetBiosVariable(kOsIndicationsVariableName, &kGlobalVariableGuid, 0, 1,
                                      (indications & 0xFF) | kBootToFirmwareUi)) {
        // Either call failing ends here; after a failed read, || skips the write.
        pStatus->status = STATUS_FAILED;
        return;
    }
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
