// Large zero-filled blocks kept from one board for the next. Every board
// build allocates tens of MiB of physical memory regions; a fresh block
// costs the allocator (and, under AddressSanitizer, the shadow of all its
// pages) on every build, a kept one only the pages the last board wrote,
// handed back to the system and read again as zero pages.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sim {

// A block of `size` zero bytes; null when the host has no memory left.
uint8_t* TakeZeroedBlock(size_t size);
// Ends a block from TakeZeroedBlock (a null block is ignored).
void GiveBackZeroedBlock(uint8_t* block, size_t size);

}  // namespace sim
