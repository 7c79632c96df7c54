#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "connection/connection_catalog.h"
#include "download/actions.h"
#include "settings/settings.h"
#include "window/main_window_model.h"

namespace quav::window {

// Which printer the Connection Port list reaches, and how: the connections
// the catalog lists, the system's devices behind them and the USB finder. The
// one place the list meets the ports, for both desktop windows.
class ConnectionWiring {
public:
    using DeviceFactory = std::function<std::unique_ptr<OsDevice>()>;

    // `keepConnecting` runs while a network printer's connect waits; false
    // stops it. The list starts with the ten designed connections.
    ConnectionWiring(const Settings& settings, MainWindowModel& model, std::function<bool()> keepConnecting);

    // Offers these connections after those listed; each opens its target
    // through the system's devices, under its name.
    void Offer(const std::vector<Connection>& extras);
    // Lists this catalog's connections in place of the ones listed.
    void Use(ConnectionCatalog catalog);
    // The serial ports found on this system and the settings' network printers.
    void OfferSystemConnections();
    // Lists the printers found on the network after everything listed, each
    // once; what is listed keeps its place and the choice its connection.
    void OfferAnnounced(const std::vector<AnnouncedPrinter>& printers);
    // What the list is made of, and the system's devices behind it.
    const ConnectionCatalog& Catalog() const { return catalog_; }

    // How an action reaches the chosen connection; its waits sleep as the
    // caller sets them.
    PortSetup Setup() const;

    // Stand-ins for the system's devices and USB printers (tests).
    void SetDeviceFactory(DeviceFactory factory) { makeDevice_ = std::move(factory); }
    void SetUsbFinder(PrinterPort::UsbFinder finder) { findUsbPrinter_ = std::move(finder); }
    // The port's clock; its waits always let the window's events through.
    void SetPortClock(std::function<std::chrono::steady_clock::time_point()> now) { portClock_ = std::move(now); }

private:
    void Show();

    Settings settings_;
    MainWindowModel& model_;
    std::function<bool()> keepConnecting_;
    ConnectionCatalog catalog_;
    DeviceFactory makeDevice_;
    PrinterPort::UsbFinder findUsbPrinter_;
    std::function<std::chrono::steady_clock::time_point()> portClock_;
};

}  // namespace quav::window
