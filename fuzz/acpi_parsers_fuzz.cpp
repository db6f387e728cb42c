// libFuzzer target for the parsers of ACPI bytes: the root pointer scan, the
// root table's entry count and the name-object scan of the DSDT. The input
// is copied into a buffer of exactly its size, so a read past the end is
// caught by the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "firmware/acpi_parse.h"
#include "firmware/acpi_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();

    const uint32_t root = firmware::acpi::ScanRootPointer(p, size);
    // A found pointer's text and address word lie inside the window.
    if (root != 0) {
        const void* anchor = memmem(p, size, "RSD PTR", 7);
        if (anchor == nullptr || static_cast<size_t>(static_cast<const uint8_t*>(anchor) - p) + 20 > size) std::abort();
    }

    uint32_t length = 0;
    if (size >= 4) std::memcpy(&length, p, 4);
    if (firmware::acpi::RootTableEntryCount(length) > firmware::acpi::kRsdtMaxEntries) std::abort();

    const uint32_t value = firmware::acpi::FindNameDword(p, size, "RAMB");
    if (value != 0 && memmem(p, size, "RAMB", 4) == nullptr) std::abort();
    return 0;
}
