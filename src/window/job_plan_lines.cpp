/*
 * Lays a plan out as plain text: the job's name if it has one, then its files, numbered steps and
 * printers. Files and printers are walked twice, once to find the widest cell of a column and once
 * to pad the cells to it, so columns line up without a fixed width.
 */
#include "window/job_plan_lines.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "checksum/sha256.h"

namespace quav::window {
namespace {

// Code points, not bytes: a window draws the names in a proportional font
// anyway, but a name with an accent must not widen its column.
std::size_t Width(std::string_view text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 for them and they
    // are skipped: an e with an acute accent is the bytes C3 A9 and counts as 1.
    std::size_t width = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++width;
    return width;
}

std::string Column(const std::string& text, std::size_t width)
{
    std::string cell = text;
    // Both widths are unsigned, so they are compared before subtracting; a cell wider than its
    // column would otherwise wrap round to a huge padding.
    const std::size_t shown = Width(cell);
    cell.append(width > shown ? width - shown : 0, ' ');
    return cell + "  ";
}

}  // namespace

std::vector<std::string> PlanLines(const job::Plan& plan)
{
    std::vector<std::string> lines;
    if (!plan.job.name.empty())
        lines.push_back(plan.job.name);
    lines.push_back("Files:");
    std::size_t idWidth = 0;
    std::size_t fileWidth = 0;
    for (const auto& file : plan.files) {
        idWidth = std::max(idWidth, Width(file->id));
        fileWidth = std::max(fileWidth, Width(file->pin.file));
    }
    for (const auto& file : plan.files)
        lines.push_back("  " + Column(file->id, idWidth) + Column(file->pin.file, fileWidth) +
                        std::to_string(file->pin.size) + " bytes  sha256 " + Sha256::Hex(file->pin.digest));
    lines.push_back("Steps, in order, on each printer:");
    for (const job::PlannedStep& step : plan.steps)
        lines.push_back("  " + std::to_string(step.index + 1) + ". " + step.Describe());
    lines.push_back("Printers (" + std::to_string(plan.printers.size()) + "):");
    std::size_t nameWidth = 0;
    std::size_t portWidth = 0;
    for (const job::PlannedPrinter& printer : plan.printers) {
        nameWidth = std::max(nameWidth, Width(printer.name));
        portWidth = std::max(portWidth, Width(printer.port));
    }
    for (const job::PlannedPrinter& printer : plan.printers)
        lines.push_back("  " + Column(printer.name, nameWidth) + Column(printer.port, portWidth) + "(" +
                        printer.connection.device + ")  " + printer.source);
    return lines;
}

}  // namespace quav::window
