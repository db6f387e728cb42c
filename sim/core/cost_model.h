// Virtual time each operation costs on the simulated board, in microseconds.
// Typical figures of SPI NOR datasheets, SMBus at 100 kHz and measured SMI
// latencies; kept in one table so they can be tuned.
#pragma once
#include <cstdint>

namespace sim::cost {

inline constexpr uint64_t kSmiUs = 25;             // any port write that raises an SMI, before the service's work
inline constexpr uint64_t kFlashErase4kUs = 45000;
inline constexpr uint64_t kFlashProgram4kUs = 7500; // 16 pages of 0.4 ms and the transfer
inline constexpr double kFlashWindowReadUsPerByte = 0.3;
inline constexpr uint64_t kSmbusByteWriteUs = 340;
inline constexpr uint64_t kSmbusByteReadUs = 440;
inline constexpr uint64_t kSmbusWordUs = 530;
inline constexpr uint64_t kPortAccessUs = 1;
inline constexpr uint64_t kMsrAccessUs = 2;
inline constexpr uint64_t kMailboxCommandUs = 20;   // until the busy bit clears
inline constexpr uint64_t kMailboxVoltageWriteUs = 60;  // a voltage/frequency write waits for the regulator
inline constexpr uint64_t kMailboxBaseClockWriteUs = 500;  // a base clock write waits for the PLL to relock
inline constexpr uint64_t kTickQueryUs = 50;        // each GetTickCount moves time on, so busy waits end

}  // namespace sim::cost
