#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "port/port_survey.h"

namespace quav::cli {
namespace {

struct ConnectionRow {
    std::string name;
    std::string node;
    PortProbe probe;
};

std::string Padded(const std::string& text, std::size_t width)
{
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ') + "  ";
}

std::vector<ConnectionRow> SurveyConnections(const Settings& settings, const std::vector<UsbPrinterListing>& usb)
{
    std::vector<ConnectionRow> rows;
    const auto chosen = std::find_if(usb.begin(), usb.end(), [](const UsbPrinterListing& p) { return p.chosen; });
    if (chosen != usb.end())
        rows.push_back({"USB", chosen->node, ProbeSystemPort(chosen->node)});
    else
        rows.push_back(
            {"USB", "", {PortState::Missing, "no USB printer of vendor " + settings.usbVendorId + " is present"}});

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

void PrintJson(CliRun& run, const std::vector<ConnectionRow>& connections, const std::vector<UsbPrinterListing>& usb)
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
                          {"verdict", printer.verdict}});
}

void PrintText(const Settings& settings, const std::vector<ConnectionRow>& connections,
               const std::vector<UsbPrinterListing>& usb)
{
    std::size_t nodeWidth = 0;
    for (const ConnectionRow& row : connections)
        nodeWidth = std::max(nodeWidth, row.node.size());
    std::cout << "Connections:\n";
    for (const ConnectionRow& row : connections) {
        std::cout << "  " << Padded(row.name, 4) << Padded(row.node.empty() ? "-" : row.node, nodeWidth)
                  << PortStateName(row.probe.state);
        if (row.probe.state != PortState::Ok)
            std::cout << " (" << row.probe.detail << ")";
        std::cout << '\n';
    }

    std::cout << "USB printers (USB takes vendor " << settings.usbVendorId << ", product 0001):\n";
    if (usb.empty()) {
        std::cout << "  none present\n";
        return;
    }
    std::size_t usbNodeWidth = 0;
    std::size_t descriptionWidth = 0;
    for (const UsbPrinterListing& printer : usb) {
        usbNodeWidth = std::max(usbNodeWidth, printer.node.size());
        descriptionWidth = std::max(descriptionWidth, printer.description.size() + 2);
    }
    for (const UsbPrinterListing& printer : usb)
        std::cout << (printer.chosen ? "* " : "  ") << Padded(printer.node, usbNodeWidth)
                  << Padded(printer.vendorId + ":" + printer.productId, 9)
                  << Padded("\"" + printer.description + "\"", descriptionWidth) << printer.verdict << '\n';
    std::cout << "(* the printer USB opens)\n";
}

int ListPorts(CliRun& run)
{
    const Settings* settings = run.settings();
    if (!settings)
        return 1;
    const std::vector<UsbPrinterListing> usb = ListSystemUsbPrinters(settings->usbVendorId);
    const std::vector<ConnectionRow> connections = SurveyConnections(*settings, usb);
    if (run.options().json)
        PrintJson(run, connections, usb);
    else
        PrintText(*settings, connections, usb);
    return 0;
}

}  // namespace

void AddPortCommands(CLI::App& app, GlobalOptions&, const SelectRunner& select)
{
    CLI::App* ports =
        app.add_subcommand("ports",
                           "List the connections with their device nodes and whether each can be used now, and the USB "
                           "printers present, marking the one USB opens");
    ports->callback([select] { select(ListPorts); });
}

}  // namespace quav::cli
