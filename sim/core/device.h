// A simulated device: a class that attaches its ports, memory regions and
// MSRs to the board. The machine (sim/core/machine.h) builds every device anew at
// each board reset and attaches them in its order.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

class Board;
class StateFields;

class Device {
public:
    virtual ~Device() = default;
    virtual const char* Name() const = 0;
    virtual void Attach(Board& board) = 0;
    // Persistent state (flash contents, variables) for --state files, kept by the devices that say so.
    virtual bool KeepsState() const { return false; }
    virtual std::vector<uint8_t> SaveState() const { return {}; }
    // The same bytes where the device holds them as they are kept (no copy; empty when it does not),
    // valid until the device next changes.
    virtual std::span<const uint8_t> StateInPlace() const { return {}; }
    // Whether LoadState would take these bytes, changing nothing: a board checks every section
    // before it loads any, so a refused file leaves every device as it was.
    virtual bool AcceptsState(std::span<const uint8_t>) const { return true; }
    // Called only with bytes AcceptsState took.
    virtual void LoadState(std::span<const uint8_t>) {}

    // What a running machine keeps in the device until it loses power (its registers; not the
    // board's wiring or sensor model, the faults armed or the logs), as a live section of a state
    // file. A file may lack it: the device then starts as powered on. LiveState walks the fields in
    // one fixed order (sim/core/state_fields.h) for a save and a load; a save's walk changes nothing.
    virtual bool KeepsLiveState() const { return false; }
    virtual void LiveState(StateFields&) {}
};

}  // namespace sim
