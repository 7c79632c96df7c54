#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/listing_text.h"
#include "port/port_survey.h"
#include "port/serial_ports.h"
#include "port/usb_explanation.h"
#include "text/utf8_path.h"

namespace quav::cli {
namespace {

struct ConnectionRow {
    std::string name;
    std::string node;
    PortProbe probe;
};

std::vector<ConnectionRow> SurveyConnections(const Settings& settings, const std::vector<UsbPrinterListing>& usb)
{
    std::vector<ConnectionRow> rows;
    const auto chosen = std::find_if(usb.begin(), usb.end(), [](const UsbPrinterListing& p) { return p.chosen; });
    if (chosen != usb.end())
        rows.push_back({"USB", chosen->node, ProbeSystemPort(chosen->node)});
    else
        rows.push_back({"USB",
                        "",
                        {PortState::Missing, "no USB printer of vendor " + settings.usbVendorId +
                                                 ", product 0001 is "
                                                 "present"}});

    std::vector<std::string> names{"LPT1"};
    for (int n = 1; n <= 8; ++n)
        names.push_back("COM" + std::to_string(n));
    for (const std::string& name : names) {
        const auto it = settings.ports.find(name);
        const std::string node = it != settings.ports.end() ? it->second : std::string();
        rows.push_back({name, node, ProbeSystemPort(node)});
    }
    return rows;
}

struct SerialRow {
    SerialPortInfo port;
    PortProbe probe;
    std::string connection;  // the designed connection on the same node, if any
};

std::vector<SerialRow> SurveySerialPorts(const Settings& settings)
{
    std::vector<SerialRow> rows;
    for (SerialPortInfo& port : ListSystemSerialPorts()) {
        SerialRow row{port, ProbeSystemPort(port.node), {}};
        for (const auto& [name, node] : settings.ports)
            if (node == port.systemNode || node == port.node)
                row.connection = name;
        rows.push_back(std::move(row));
    }
    return rows;
}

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

void PrintJson(CliRun& run, const std::vector<ConnectionRow>& connections, const std::vector<UsbPrinterListing>& usb,
               const std::vector<SerialRow>& serial, const Settings& settings)
{
    for (const ConnectionRow& row : connections)
        run.EmitJson(Json{{"kind", "connection"},
                          {"name", row.name},
                          {"node", row.node},
                          {"state", PortStateName(row.probe.state)},
                          {"detail", row.probe.state == PortState::Ok ? "" : row.probe.detail}});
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

// Device links, [ports] values and descriptions come from outside: every
// listing shows them escaped, in columns as wide as they look.
void PrintSerialAndNetwork(const std::vector<SerialRow>& serial, const Settings& settings)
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
                  << (row.connection.empty() ? "" : ", also " + EscapeControls(row.connection)) << "  "
                  << PortStateName(row.probe.state);
        if (row.probe.state != PortState::Ok)
            std::cout << " (" << EscapeControls(row.probe.detail) << ")";
        std::cout << '\n';
    }
    if (settings.networkPrinters.empty())
        return;
    std::cout << "Network printers (from the settings):\n";
    std::size_t width = 0;
    for (const NetworkPrinter& printer : settings.networkPrinters)
        width = std::max(width, DisplayWidth(printer.name));
    for (const NetworkPrinter& printer : settings.networkPrinters)
        std::cout << "  " << Column(printer.name, width) << EscapeControls(printer.address) << '\n';
}

void PrintText(const Settings& settings, const std::vector<ConnectionRow>& connections,
               const std::vector<UsbPrinterListing>& usb, const std::string& placeholder)
{
    std::size_t nodeWidth = 0;
    for (const ConnectionRow& row : connections)
        nodeWidth = std::max(nodeWidth, DisplayWidth(row.node));
    std::cout << "Connections:\n";
    for (const ConnectionRow& row : connections) {
        std::cout << "  " << Column(row.name, 4) << Column(row.node.empty() ? "-" : row.node, nodeWidth)
                  << PortStateName(row.probe.state);
        if (row.probe.state != PortState::Ok)
            std::cout << " (" << EscapeControls(row.probe.detail) << ")";
        std::cout << '\n';
    }

    std::cout << "USB printers (USB takes vendor " << settings.usbVendorId << ", product 0001):\n";
    if (!placeholder.empty())
        std::cout << "  " << EscapeControls(placeholder) << '\n';
    if (usb.empty())
        std::cout << "  none present\n";
    std::size_t usbNodeWidth = 0;
    std::size_t descriptionWidth = 0;
    std::size_t codeWidth = 0;
    for (const UsbPrinterListing& printer : usb) {
        usbNodeWidth = std::max(usbNodeWidth, DisplayWidth(printer.node));
        descriptionWidth = std::max(descriptionWidth, DisplayWidth(printer.description) + 2);
        codeWidth = std::max(codeWidth, DisplayWidth(UsbVerdictCode(printer.code)));
    }
    for (const UsbPrinterListing& printer : usb)
        std::cout << (printer.chosen ? "* " : "  ") << Column(printer.node, usbNodeWidth)
                  << Column(printer.vendorId + ":" + printer.productId, 9)
                  << Column("\"" + printer.description + "\"", descriptionWidth)
                  << Column(UsbVerdictCode(printer.code), codeWidth) << EscapeControls(printer.verdict) << '\n';
    if (std::any_of(usb.begin(), usb.end(), [](const UsbPrinterListing& printer) { return printer.chosen; }))
        std::cout << "(* the printer USB opens)\n";
}

int ListPorts(CliRun& run)
{
    const Settings* settings = run.settings();
    if (!settings)
        return 1;
    const std::vector<UsbPrinterListing> usb = ListSystemUsbPrinters(settings->usbVendorId);
    const std::vector<ConnectionRow> connections = SurveyConnections(*settings, usb);
    const std::vector<SerialRow> serial = SurveySerialPorts(*settings);
    const std::string placeholder =
        PlaceholderVendorText(*settings, run.SettingsPath(), VendorOverrideHint::CommandLine);
    if (run.options().json) {
        run.EmitJson(Json{{"kind", "usb_vendor"},
                          {"id", settings->usbVendorId},
                          {"placeholder", !placeholder.empty()},
                          {"settings_file", Utf8Path(run.SettingsPath())},
                          {"detail", placeholder}});
        PrintJson(run, connections, usb, serial, *settings);
    } else {
        PrintText(*settings, connections, usb, placeholder);
        PrintSerialAndNetwork(serial, *settings);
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
    std::vector<std::string> names{"USB", "LPT1"};
    for (int n = 1; n <= 8; ++n)
        names.push_back("COM" + std::to_string(n));
    for (const SerialPortInfo& port : ListSystemSerialPorts())
        names.push_back(port.name);
    for (const NetworkPrinter& printer : settings->networkPrinters)
        names.push_back(printer.name);

    std::vector<std::string> seen;
    for (const std::string& name : names) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        seen.push_back(name);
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
    auto namesOnly = std::make_shared<bool>(false);
    ports->add_flag("--names", *namesOnly,
                    "only the names --port takes, one a line: the connections, the serial ports found and the "
                    "[network] printers, without opening any device");
    ports->callback([select, namesOnly] { select(*namesOnly ? ListPortNames : ListPorts); });
}

}  // namespace quav::cli
