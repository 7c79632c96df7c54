#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "download/actions.h"
#include "port/extra_connections.h"
#include "settings/settings.h"
#include "window/main_window_model.h"

namespace quav::window {

// Which printer the Connection Port list reaches, and how: the connections
// the list offers, the system's devices behind them and the USB finder. The
// one place the list meets the ports, for both desktop windows.
class ConnectionWiring {
public:
    using DeviceFactory = std::function<std::unique_ptr<OsDevice>()>;

    // `keepConnecting` runs while a network printer's connect waits; false
    // stops it. The list starts with the ten designed connections.
    ConnectionWiring(const Settings& settings, MainWindowModel& model, std::function<bool()> keepConnecting);

    // Offers these connections after the designed ones; each opens its
    // target through the system's devices, under its label.
    void Offer(const std::vector<ExtraConnection>& extras);
    // The serial ports found on this system and the settings' network printers.
    void OfferSystemConnections();

    // How an action reaches the chosen connection; its waits sleep as the
    // caller sets them.
    PortSetup Setup() const;

    // Stand-ins for the system's devices and USB printers (tests).
    void SetDeviceFactory(DeviceFactory factory) { makeDevice_ = std::move(factory); }
    void SetUsbFinder(PrinterPort::UsbFinder finder) { findUsbPrinter_ = std::move(finder); }
    // The port's clock; its waits always let the window's events through.
    void SetPortClock(std::function<std::chrono::steady_clock::time_point()> now) { portClock_ = std::move(now); }

private:
    DeviceFactory SystemDevices(std::map<std::string, std::string> ports) const;

    Settings settings_;
    MainWindowModel& model_;
    std::function<bool()> keepConnecting_;
    DeviceFactory makeDevice_;
    PrinterPort::UsbFinder findUsbPrinter_;
    std::function<std::string()> explainNoUsbPrinter_;
    std::function<std::chrono::steady_clock::time_point()> portClock_;
};

}  // namespace quav::window
