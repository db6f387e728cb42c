/*
 * Plays the firmware as a second contender for the global lock word. TryTake and Release change
 * the word by atomic compare-exchange, since the OS side works on the same memory. Listeners set
 * up in Attach drive the rest: sleeps run down a hold, the doorbell retries a pending request, and
 * event block reads let the fault layer start a hold.
 */
#include "sim/global_lock_firmware.h"

#include <stdexcept>

#include "sim/acpi_tables.h"
#include "sim/board.h"
#include "sim/control/global_lock_state.h"
#include "sim/pm1_event_block.h"
#include "sim/received_log.h"

namespace sim {
namespace {

// A free lock has both bits clear, 2 means owned, and 3 means owned with the other side waiting.
constexpr uint32_t kPending = 0x1;
constexpr uint32_t kOwned = 0x2;
// A hold the fault layer asks for outlasts the 3000 attempts of the OS's acquire, then ends.
constexpr uint32_t kFaultHoldSleeps = 3500;

class GlobalLockFirmwareDevice : public Device, public GlobalLockFirmware {
public:
    const char* Name() const override { return "global-lock-firmware"; }
    void Attach(Board& board) override {
        board_ = &board;
        pm1_ = board.Find<Pm1EventBlock>();
        if (pm1_ == nullptr) throw std::logic_error("the global lock needs the PM1 event block");
        board.AddSleepListener([this](uint32_t) { OnSleep(); });
        pm1_->SetDoorbellListener([this] { OnDoorbell(); });
        pm1_->SetEventBlockReadListener([this] {
            // Runs before the look is logged, so the entry shows the new hold. The owns_ test
            // matters because TryTake treats any owned bit as the other side's.
            if (!owns_ && board_->Fault(FaultKind::GlobalLockHeld)) HoldLock(kFaultHoldSleeps);
            BoardReceived().Add({SIM_RECEIVED_LOCK_LOOK, 0, 0, 0, owns_ ? 1u : 0u, 0, 0, board_->NowUs()});
        });
    }

    bool HoldLock(uint32_t sleeps) override {
        // Set before trying, because a request left pending is completed later from OnDoorbell,
        // which passes no duration.
        holdFor_ = sleeps;
        return TryTake();
    }
    void WantLock(uint32_t sleeps) override {
        holdFor_ = sleeps;
        TryTake();
    }
    bool Owns() const override { return owns_; }
    uint32_t PendingReleases() const override { return pendingReleases_; }

    // Judges by the value offered, not the outcome, so failed attempts count as well.
    void NoteOsExchange(const volatile uint32_t* target, uint32_t exchange) {
        if (target == Word() && (exchange & kOwned) != 0) board_->Count().Add(Counter::Lock);
    }

private:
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
        // A failed exchange reloads old and next is worked out again, so here old is the value
        // actually replaced. From 0 the word becomes 2 and the firmware owns it; from 2 it becomes
        // 3 and the firmware waits.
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
        // Cleared before the status is raised, so anything reacting to that status already sees
        // the firmware without the lock.
        owns_ = false;
        if (old & kPending) {
            ++pendingReleases_;
            pm1_->RaiseStatus(pm1::kGlobalLockStatus);
        }
    }

    void OnSleep() {
        if (!owns_ || holdFor_ == kForever) return;
        // The count starts when the lock is taken, not when it is asked for. A hold of 0 or 1 ends
        // at the first sleep.
        if (++held_ >= holdFor_) Release();
    }

    void OnDoorbell() {
        if (waiting_) TryTake();
    }

    Board* board_ = nullptr;
    Pm1EventBlock* pm1_ = nullptr;
    bool owns_ = false;
    bool waiting_ = false;
    uint32_t holdFor_ = 0;
    uint32_t held_ = 0;
    uint32_t pendingReleases_ = 0;
};

}  // namespace

uint32_t OsLockedCompareExchange(volatile uint32_t* target, uint32_t exchange, uint32_t comparand) {
    const uint32_t found = __sync_val_compare_and_swap(target, comparand, exchange);
    if (auto* device = Board::Instance().Find<GlobalLockFirmwareDevice>()) device->NoteOsExchange(target, exchange);
    return found;
}

GlobalLockFirmware& BoardGlobalLockFirmware() {
    auto* device = Board::Instance().Find<GlobalLockFirmwareDevice>();
    if (device == nullptr) throw std::logic_error("the board has no global lock firmware");
    return *device;
}

}  // namespace sim

uint32_t SimGlobalLockWordAddress(void) {
    return static_cast<uint32_t>(sim::acpi_layout::kFacsAddress + sim::acpi_layout::kFacsGlobalLockOffset);
}

using sim::GlobalLockFirmwareDevice;
SIM_DEVICE(GlobalLockFirmwareDevice, 11);
