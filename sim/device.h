// A simulated device is one file: a class that attaches its ports, memory
// regions and MSRs to the board, registered with SIM_DEVICE. Each board
// reset builds every registered device anew, in order.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sim {

class Board;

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
};

using DeviceFactory = std::unique_ptr<Device> (*)();

struct DeviceRegistration {
    int order;  // lower attaches first
    DeviceFactory factory;
};

std::vector<DeviceRegistration>& DeviceRegistry();

struct DeviceRegistrar {
    DeviceRegistrar(int order, DeviceFactory factory) { DeviceRegistry().push_back({order, factory}); }
};

}  // namespace sim

#define SIM_DEVICE(Class, order)                                                                    \
    static const ::sim::DeviceRegistrar kRegister##Class{                                          \
        order, []() -> std::unique_ptr<::sim::Device> { return std::make_unique<Class>(); }}
