// The firmware's side of the ACPI global lock: SMI handlers that take the
// lock word in the FACS while they drive shared hardware. A test makes the
// firmware hold the lock across a number of the operating system's sleeps,
// or ask for it while the OS holds it (then it marks the lock pending and
// takes it when the OS rings the release doorbell).
#pragma once
#include <cstdint>

#include "sim/firmware/acpi_tables.h"
#include "sim/core/board.h"
#include "sim/chipset/pm1_event_block.h"
#include "sim/core/received_log.h"

namespace sim {

class GlobalLockFirmware {
public:
    static constexpr uint32_t kForever = 0xFFFFFFFF;
    virtual ~GlobalLockFirmware() = default;

    // Takes the lock now (false when the OS owns it: then it marks it pending,
    // as WantLock does) and gives it back after that many 1 ms sleeps of the OS.
    virtual bool HoldLock(uint32_t sleeps) = 0;
    // Asks for the lock: takes it when free, else marks it pending and waits
    // for the doorbell. Once taken it is held for `sleeps` sleeps.
    virtual void WantLock(uint32_t sleeps) = 0;
    virtual bool Owns() const = 0;
    // Times the firmware gave the lock back with the pending bit set (the
    // OS then sees the global lock status bit).
    virtual uint32_t PendingReleases() const = 0;
};

GlobalLockFirmware& BoardGlobalLockFirmware();

// The operating system's locked compare-exchange (the libraries' only one).
// One that sets the owned bit of the FACS lock word is an acquire attempt
// and counted as such; releases and other words are not counted.
uint32_t OsLockedCompareExchange(volatile uint32_t* target, uint32_t exchange, uint32_t comparand);

class GlobalLockFirmwareDevice : public Device, public GlobalLockFirmware {
public:
    explicit GlobalLockFirmwareDevice(Pm1EventBlock& pm1) : pm1_(pm1) {}
    const char* Name() const override { return "global-lock-firmware"; }
    void Attach(Board& board) override {
        board_ = &board;
        board.AddSleepListener([this](uint32_t) { OnSleep(); });
        pm1_.SetDoorbellListener([this] { OnDoorbell(); });
        pm1_.SetEventBlockReadListener([this] {
            if (!owns_ && board_->Fault(FaultKind::GlobalLockHeld)) HoldLock(kFaultHoldSleeps);
            BoardReceived().Add({SIM_RECEIVED_LOCK_LOOK, 0, 0, 0, owns_ ? 1u : 0u, 0, 0, board_->NowUs()});
        });
    }

    bool HoldLock(uint32_t sleeps) override {
        holdFor_ = sleeps;
        return TryTake();
    }
    void WantLock(uint32_t sleeps) override {
        holdFor_ = sleeps;
        TryTake();
    }
    bool Owns() const override { return owns_; }
    uint32_t PendingReleases() const override { return pendingReleases_; }

    void NoteOsExchange(const volatile uint32_t* target, uint32_t exchange) {
        if (target == Word() && (exchange & kOwned) != 0) board_->Count().Add(Counter::Lock);
    }

private:
    static constexpr uint32_t kPending = 0x1;
    static constexpr uint32_t kOwned = 0x2;
    // A hold the fault layer asks for outlasts the 3000 attempts of the OS's acquire, then ends.
    static constexpr uint32_t kFaultHoldSleeps = 3500;

    volatile uint32_t* Word() {
        uint8_t* p = board_->Memory().Resolve(acpi_layout::kFacsAddress + acpi_layout::kFacsGlobalLockOffset, 4);
        return reinterpret_cast<volatile uint32_t*>(p);
    }

    // The firmware's acquire: owned, or pending when someone else owns it.
    bool TryTake() {
        volatile uint32_t* word = Word();
        uint32_t old = *word, next;
        do {
            next = (old & kOwned) ? (old | kPending) : (old | kOwned);
        } while (!__atomic_compare_exchange_n(word, &old, next, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST));
        waiting_ = (old & kOwned) != 0;
        owns_ = !waiting_;
        if (owns_) held_ = 0;
        return owns_;
    }

    void Release() {
        volatile uint32_t* word = Word();
        uint32_t old = *word;
        while (!__atomic_compare_exchange_n(word, &old, old & ~(kOwned | kPending), false, __ATOMIC_SEQ_CST,
                                            __ATOMIC_SEQ_CST)) {
        }
        owns_ = false;
        if (old & kPending) {
            ++pendingReleases_;
            pm1_.RaiseStatus(pm1::kGlobalLockStatus);
        }
    }

    void OnSleep() {
        if (!owns_ || holdFor_ == kForever) return;
        if (++held_ >= holdFor_) Release();
    }

    void OnDoorbell() {
        if (waiting_) TryTake();
    }

    Board* board_ = nullptr;
    Pm1EventBlock& pm1_;
    bool owns_ = false;
    bool waiting_ = false;
    uint32_t holdFor_ = 0;
    uint32_t held_ = 0;
    uint32_t pendingReleases_ = 0;
};

}  // namespace sim
