// Pure parsers of bytes read from the BIOS's ACPI tables. Each works on a
// buffer and its length and never looks past the end, whatever the bytes
// say. Shared with the update module.
#pragma once
#include <cstddef>
#include <cstdint>

namespace firmware {

namespace acpi {

// The root table address word (16 bytes after the text) of the first "RSD PTR"
// in the window whose word lies inside the window; 0 when there is none.
uint32_t ScanRootPointer(const uint8_t* window, size_t size);

// How many entries of a root table whose length field says `length` are
// examined: (length - 36) / 4, none for a table shorter than its header, at most 256.
uint32_t RootTableEntryCount(uint32_t length);

// The 32-bit constant of the first occurrence of a four-character name: the
// word 5 bytes after the name's start (the AML encoding of a name holding a
// dword constant puts one prefix byte between them, which is not examined).
// 0 when the name is absent or its word would lie past the end.
uint32_t FindNameDword(const uint8_t* table, size_t length, const char* name);

}  // namespace acpi

}  // namespace firmware
