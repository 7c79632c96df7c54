/*
 * Lists the ways to reach a printer: connections, USB printers, serial ports and network printers.
 * ListPorts gathers everything first, with a network browse on a thread of its own beside the
 * surveys, joins it, and only then prints, as JSON records or as text. The connection rows point
 * into the catalog, so it has to stay alive until the printing is done. ListPortNames takes
 * another path that opens and probes nothing. AddPortCommands ties both to one command, and a flag
 * chooses between them when the command runs.
 */
#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/discover_listing.h"
#include "cli/port_choice.h"
#include "cli/terminal_host.h"
#include "cli/terminal_text.h"
#include "connection/announced_connection.h"
#include "connection/system_connections.h"
#include "connection/usb_explanation.h"
#include "discovery/serial_ports.h"
#include "discovery/system_usb_printers.h"
#include "discovery/usb_printer_rules.h"
#include "port/port_probe.h"
#include "text/utf8_path.h"

namespace quav::cli {
namespace {

// The connection pointer leads into the catalog's list, so a row must not outlive the catalog. The
// node is what gets shown and may differ from the connection's own target: for USB without a
// target it is the device found now, or empty when there is none.
struct ConnectionRow {
    std::string name;
    std::string node;
    PortProbe probe;
    const Connection* connection = nullptr;
};

// Every connection in the order the window lists them; USB reaches the
// printer it would open now.
std::vector<ConnectionRow> SurveyConnections(const ConnectionCatalog& catalog,
                                             const std::vector<UsbPrinterListing>& usb, NetworkTimeouts network)
{
    std::vector<ConnectionRow> rows;
    for (const Connection& connection : catalog.List()) {
        if (connection.type == ConnectionType::Usb && connection.target.empty()) {
            // The USB connection without a target takes the printer marked as chosen in the
            // listing already made, so its line agrees with the one starred among the USB
            // printers.
            const auto chosen =
                std::find_if(usb.begin(), usb.end(), [](const UsbPrinterListing& p) { return p.chosen; });
            if (chosen != usb.end())
                rows.push_back({connection.Name(), chosen->node, ProbeSystemPort(chosen->node), &connection});
            else
                rows.push_back(
                    {connection.Name(),
                     "",
                     {PortState::Missing, "no USB printer of vendor " + catalog.settings().usbVendorId + ", product " +
                                              std::string(kUsbPrinterProductId) + " is present"},
                     &connection});
            continue;
        }
        if (connection.type == ConnectionType::Network) {
            // Added with an empty probe, which the threads below fill in. The row goes in now to
            // keep the catalog's order.
            rows.push_back({connection.Name(), connection.target, {}, &connection});
            continue;
        }
        rows.push_back({connection.Name(), connection.target, ProbeConnection(catalog, connection, network), &connection});
    }
    // Printers that do not answer each hold a probe for the whole time-out:
    // one after another, eight of them would keep the listing for eight.
    // Each probe has a row of its own to fill, so they share nothing.
    std::vector<std::jthread> probes;
    // Starts only once the rows are complete: each thread holds a reference to its row, and a
    // further push_back could move the rows away from under it.
    for (ConnectionRow& row : rows) {
        if (row.connection->type != ConnectionType::Network)
            continue;
        auto probe = [&catalog, &row, network] { row.probe = ProbeConnection(catalog, *row.connection, network); };
        try {
            probes.emplace_back(probe);
        } catch (const std::system_error&) {
            probe();  // no thread to be had: this one waits its turn
        }
    }
    probes.clear();  // joined: every row is filled
    return rows;
}

struct SerialRow {
    SerialPortInfo port;
    PortProbe probe;
    std::string connection;  // the designed connection on the same device, if any
};

std::vector<SerialRow> SurveySerialPorts(const ConnectionCatalog& catalog)
{
    std::vector<SerialRow> rows;
    for (const SerialPortInfo& port : catalog.SerialPorts()) {
        SerialRow row{port, ProbeSystemPort(port.node), {}};
        // A port may be reached by a connection that is not a designed one; that name is not kept,
        // so "also" in the listing is followed by a designed name or is left out.
        if (const Connection* reached = catalog.ConnectionOf(port); reached && reached->IsDesigned())
            row.connection = reached->Name();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Puts together what is known of a port and leaves out what is empty. Bus "usb", ids 1234 and
// abcd, product "Label" and serial 42 give: usb 1234:abcd "Label" serial 42. Without a vendor the
// product id is dropped too.
std::string Describe(const SerialPortInfo& port)
{
    std::string text = port.bus;
    if (!port.vendorId.empty())
        text += " " + port.vendorId + ":" + port.productId;
    if (!port.product.empty())
        text += " \"" + port.product + "\"";
    if (!port.serial.empty())
        text += " serial " + port.serial;
    return text;
}

// Each record names its kind, so a reader can sort the mixed stream. A connection's node and
// target carry the same value, the node of its row; the target stored in the connection itself is
// not consulted here. The detail is emptied for a port that is ok, so a detail that is not empty
// goes with some other state.
void PrintJson(CliRun& run, const std::vector<ConnectionRow>& connections, const std::vector<UsbPrinterListing>& usb,
               const std::vector<SerialRow>& serial, const Settings& settings)
{
    for (const ConnectionRow& row : connections)
        run.EmitJson(Json{{"kind", "connection"},
                          {"name", row.name},
                          {"node", row.node},
                          {"state", PortStateName(row.probe.state)},
                          {"detail", row.probe.state == PortState::Ok ? "" : row.probe.detail},
                          {"type", ConnectionTypeName(row.connection->type)},
                          {"target", row.node}});
    for (const UsbPrinterListing& printer : usb)
        run.EmitJson(Json{{"kind", "usb_printer"},
                          {"node", printer.node},
                          {"vendor", printer.vendorId},
                          {"product", printer.productId},
                          {"description", printer.description},
                          {"qualifies", printer.qualifies},
                          {"chosen", printer.chosen},
                          {"verdict_code", UsbVerdictCode(printer.code)},
                          {"verdict", printer.verdict}});
    for (const SerialRow& row : serial)
        run.EmitJson(Json{{"kind", "serial_port"},
                          {"name", row.port.name},
                          {"node", row.port.node},
                          {"system_node", row.port.systemNode},
                          {"bus", row.port.bus},
                          {"vendor", row.port.vendorId},
                          {"product", row.port.productId},
                          {"description", row.port.product},
                          {"serial", row.port.serial},
                          {"connection", row.connection},
                          {"state", PortStateName(row.probe.state)},
                          {"detail", row.probe.state == PortState::Ok ? "" : row.probe.detail}});
    for (const NetworkPrinter& printer : settings.networkPrinters)
        run.EmitJson(Json{{"kind", "network_printer"}, {"name", printer.name}, {"address", printer.address}});
}

// The time given to the browse for announced printers; the browse record reports it as 3 seconds.
constexpr std::chrono::milliseconds kPortsBrowse{3000};

// Found printers are listed as found, not probed: a listing must not wake
// every printer on the network.
void PrintFoundJson(CliRun& run, const BrowseResult& found)
{
    for (const AnnouncedPrinter& printer : found.printers) {
        // An announcement without an address gives nothing to connect to, and front() below needs
        // at least one.
        if (printer.addresses.empty())
            continue;
        const Connection connection = AnnouncedConnection(printer);
        run.EmitJson(Json{{"kind", "found_printer"},
                          {"instance", printer.instance},
                          {"port_name", connection.Name()},
                          {"address", printer.addresses.front()},
                          {"addresses", printer.addresses},
                          {"port", printer.port},
                          {"uuid", printer.Uuid()},
                          {"type", ConnectionTypeName(connection.type)},
                          {"target", connection.target}});
    }
    // Written also when no printer was found, so that an empty network can be told from a browse
    // that failed.
    run.EmitJson(Json{{"kind", "browse"},
                      {"seconds", std::chrono::duration<double>(kPortsBrowse).count()},
                      {"status", BrowseStatusCode(found.status.kind)},
                      {"detail", found.status.text}});
}

void PrintFound(const BrowseResult& found)
{
    std::cout << "Network printers found (--port takes the dnssd: name):\n";
    // A failed browse shows its reason in place of the list; "none announced" would claim that the
    // network had been looked at.
    if (!found.status.ok()) {
        std::cout << "  " << EscapeControls(found.status.text) << '\n';
        return;
    }
    // Made into connections first: whether any printer is left is known only after those without
    // an address are dropped, and the columns need every row measured.
    std::vector<Connection> rows;
    for (const AnnouncedPrinter& printer : found.printers)
        if (!printer.addresses.empty())
            rows.push_back(AnnouncedConnection(printer));
    if (rows.empty())
        std::cout << "  none announced\n";
    std::size_t width = 0;
    std::size_t addressWidth = 0;
    for (const Connection& row : rows) {
        width = std::max(width, DisplayWidth(row.label));
        addressWidth = std::max(addressWidth, DisplayWidth(row.target));
    }
    for (const Connection& row : rows)
        std::cout << "  " << Column(row.label, width) << Column(row.target, addressWidth) << EscapeControls(row.Name())
                  << '\n';
}

// Leaves the line open; the caller ends it. The detail is shown just for a port that is not ok.
void PrintState(const PortProbe& probe)
{
    std::cout << PortStateName(probe.state);
    if (probe.state != PortState::Ok)
        std::cout << " (" << EscapeControls(probe.detail) << ")";
}

// Device links, [ports] values and descriptions come from outside: every
// listing shows them escaped, in columns as wide as they look.
void PrintSerialAndNetwork(const std::vector<SerialRow>& serial, const std::vector<ConnectionRow>& connections,
                           const Settings& settings)
{
    std::cout << "Serial ports found (--port takes the name or the path):\n";
    if (serial.empty())
        std::cout << "  none\n";
    std::size_t nameWidth = 0;
    std::size_t nodeWidth = 0;
    for (const SerialRow& row : serial) {
        nameWidth = std::max(nameWidth, DisplayWidth(row.port.name));
        nodeWidth = std::max(nodeWidth, DisplayWidth(row.port.node));
    }
    for (const SerialRow& row : serial) {
        std::cout << "  " << Column(row.port.name, nameWidth) << Column(row.port.node, nodeWidth)
                  << EscapeControls(Describe(row.port))
                  << (row.connection.empty() ? "" : ", also " + EscapeControls(row.connection)) << "  ";
        PrintState(row.probe);
        std::cout << '\n';
    }
    if (settings.networkPrinters.empty())
        return;
    std::cout << "Network printers (from the settings):\n";
    std::size_t width = 0;
    std::size_t addressWidth = 0;
    for (const NetworkPrinter& printer : settings.networkPrinters) {
        width = std::max(width, DisplayWidth(printer.name));
        addressWidth = std::max(addressWidth, DisplayWidth(printer.address));
    }
    for (const NetworkPrinter& printer : settings.networkPrinters) {
        // Joins a settings entry to its probed row by name. Designed connections are passed over,
        // because one of them could bear the same name and show the state of another address.
        const auto probed = std::find_if(connections.begin(), connections.end(), [&](const ConnectionRow& row) {
            return row.connection->type == ConnectionType::Network && !row.connection->IsDesigned() &&
                   row.name == printer.name;
        });
        std::cout << "  " << Column(printer.name, width);
        // No row was probed for this name, so there is no state to tell, and the address, last on
        // its line, needs no padding.
        if (probed == connections.end()) {
            std::cout << EscapeControls(printer.address) << '\n';
            continue;
        }
        std::cout << Column(printer.address, addressWidth);
        PrintState(probed->probe);
        std::cout << '\n';
    }
}

void PrintText(const Settings& settings, const std::vector<ConnectionRow>& connections,
               const std::vector<UsbPrinterListing>& usb, const std::string& placeholder)
{
    // Measured over the designed connections alone, as the loop below prints no others; a long
    // network address would widen the column for nothing.
    std::size_t nodeWidth = 0;
    for (const ConnectionRow& row : connections)
        if (row.connection->IsDesigned())
            nodeWidth = std::max(nodeWidth, DisplayWidth(row.node));
    std::cout << "Connections:\n";
    for (const ConnectionRow& row : connections) {
        if (!row.connection->IsDesigned())
            continue;  // listed below, with what the system says of them
        std::cout << "  " << Column(row.name, 4) << Column(row.node.empty() ? "-" : row.node, nodeWidth);
        PrintState(row.probe);
        std::cout << '\n';
    }

    std::cout << "USB printers (USB takes vendor " << settings.usbVendorId << ", product " << kUsbPrinterProductId
              << "):\n";
    if (!placeholder.empty())
        std::cout << "  " << EscapeControls(placeholder) << '\n';
    if (usb.empty())
        std::cout << "  none present\n";
    std::size_t usbNodeWidth = 0;
    std::size_t descriptionWidth = 0;
    std::size_t codeWidth = 0;
    for (const UsbPrinterListing& printer : usb) {
        usbNodeWidth = std::max(usbNodeWidth, DisplayWidth(printer.node));
        // Two more for the quotation marks put around the description: one of 10 columns needs 12.
        descriptionWidth = std::max(descriptionWidth, DisplayWidth(printer.description) + 2);
        codeWidth = std::max(codeWidth, DisplayWidth(UsbVerdictCode(printer.code)));
    }
    // The star takes the place of one of the two leading spaces, so the columns line up. The ids
    // get nine columns: four, a colon and four.
    for (const UsbPrinterListing& printer : usb)
        std::cout << (printer.chosen ? "* " : "  ") << Column(printer.node, usbNodeWidth)
                  << Column(printer.vendorId + ":" + printer.productId, 9)
                  << Column("\"" + printer.description + "\"", descriptionWidth)
                  << Column(UsbVerdictCode(printer.code), codeWidth) << EscapeControls(printer.verdict) << '\n';
    // The note explains the star, so it is left out when no printer has one.
    if (std::any_of(usb.begin(), usb.end(), [](const UsbPrinterListing& printer) { return printer.chosen; }))
        std::cout << "(* the printer USB opens)\n";
}

int ListPorts(CliRun& run)
{
    const Settings* settings = run.settings();
    if (!settings)
        return 1;
    const ConnectionCatalog catalog = SystemConnectionCatalog(*settings, run.SettingsPath());
    const NetworkTimeouts network = NetworkTimeoutsOf(run.options());
    // The browse runs while the ports are probed: the listing takes as long
    // as the slower of the two, not both.
    BrowseResult found;
    const auto browse = [&catalog, &found] {
        // The browse learns of an interruption through the callback, which turns false once the
        // terminal host is marked as interrupted.
        found = catalog.System().browsePrinters(kPortsBrowse, [] { return !TerminalHost::interrupted; }, {});
    };
    // Declared after the catalog and the result, which the thread uses: locals are destroyed in
    // reverse order, so an exception on the way still joins the thread while both exist.
    std::jthread browsing;
    try {
        browsing = std::jthread(browse);
    } catch (const std::system_error&) {
        // With no thread to be had the browse runs here and now, before the probes, and the two
        // times add up.
        browse();
    }
    const std::vector<UsbPrinterListing> usb = ListSystemUsbPrinters(settings->usbVendorId);
    const std::vector<ConnectionRow> connections = SurveyConnections(catalog, usb, network);
    const std::vector<SerialRow> serial = SurveySerialPorts(catalog);
    // The browse result may be read only after this join. There is nothing to join if the browse
    // ran on this thread.
    if (browsing.joinable())
        browsing.join();
    // Empty when there is no placeholder to tell of; the JSON record's flag and the extra line of
    // text both follow from that.
    const std::string placeholder =
        PlaceholderVendorText(*settings, run.SettingsPath(), VendorOverrideHint::CommandLine);
    if (run.options().json) {
        run.EmitJson(Json{{"kind", "usb_vendor"},
                          {"id", settings->usbVendorId},
                          {"placeholder", !placeholder.empty()},
                          {"settings_file", Utf8Path(run.SettingsPath())},
                          {"detail", placeholder}});
        PrintJson(run, connections, usb, serial, *settings);
        PrintFoundJson(run, found);
    } else {
        PrintText(*settings, connections, usb, placeholder);
        PrintSerialAndNetwork(serial, connections, *settings);
        PrintFound(found);
    }
    return 0;
}

// The names --port takes, one a line, for shell completion. Nothing is
// opened or probed: opening a tty raises its control lines, which a printer
// may take for the start of a send.
int ListPortNames(CliRun& run)
{
    const Settings* settings = run.settings();
    if (!settings)
        return 1;
    const ConnectionCatalog catalog = SystemConnectionCatalog(*settings, run.SettingsPath());
    std::vector<std::string> names;
    for (const DesignedPort& designed : DesignedPorts())
        names.emplace_back(designed.name);
    // Every port found by its own name, also one that a designed item
    // reaches and the list shows under that item's name.
    for (const SerialPortInfo& port : catalog.SerialPorts())
        names.push_back(port.name);
    for (const Connection& connection : catalog.List())
        names.push_back(connection.Name());

    // A serial port can come from both loops above, and so can a designed name; the set drops the
    // repeats while the vector keeps the order, so a name stays at its first place.
    std::unordered_set<std::string> seen;
    for (const std::string& name : names) {
        if (!seen.insert(name).second)
            continue;
        if (run.options().json)
            run.EmitJson(Json{{"name", name}});
        else
            std::cout << EscapeControls(name) << '\n';
    }
    return 0;
}

}  // namespace

void AddPortCommands(CLI::App& app, GlobalOptions&, const SelectRunner& select)
{
    CLI::App* ports =
        app.add_subcommand("ports",
                           "List the connections with their device nodes and whether each can be used now, and the USB "
                           "printers present, marking the one USB opens");
    // Held by a shared pointer because the parser writes the flag and the callback reads it after
    // this function has returned; a local bool would be gone by then.
    auto namesOnly = std::make_shared<bool>(false);
    ports->add_flag("--names", *namesOnly,
                    "only the names --port takes, one a line: the connections, the serial ports found and the "
                    "[network] printers, without opening any device");
    // The flag is read when the callback runs, after the command line has been parsed; choosing
    // outside the callback would always give ListPorts.
    ports->callback([select, namesOnly] { select(*namesOnly ? ListPortNames : ListPorts); });
}

}  // namespace quav::cli
