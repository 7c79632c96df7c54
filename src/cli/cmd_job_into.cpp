/*
 * Runs a job into files: each planned printer's connection is swapped for a file device in one
 * folder. Prepare comes first, then Redirect, then the run, which calls Close as each printer
 * ends. The map of files shares each device with the plan, so Close acts on the very file the
 * steps wrote.
 */
#include "cli/cmd_job_into.h"

#include <system_error>

#include "port/file_device.h"
#include "port/kept_open_device.h"
#include "text/utf8_path.h"

namespace quav::cli {

std::string IntoFolder::Prepare() const
{
    const std::string name = Utf8Path(folder_);
    std::error_code error;
    const auto status = std::filesystem::status(folder_, error);
    if (std::filesystem::is_directory(status))
        return {};
    if (std::filesystem::exists(status))
        return name + " is not a folder";
    // Only the last folder is made: a mistyped path creates no tree of them.
    const std::filesystem::path parent = std::filesystem::absolute(folder_, error).parent_path();
    if (!std::filesystem::is_directory(parent, error))
        return name + ": its folder " + Utf8Path(parent) + " does not exist";
    // A false result without an error means that the folder came into being since the test above,
    // which is as good as making it.
    if (!std::filesystem::create_directory(folder_, error) && error)
        return name + ": " + error.message();
    return {};
}

void IntoFolder::Redirect(job::Plan& plan)
{
    for (job::PlannedPrinter& printer : plan.printers) {
        const std::filesystem::path path = folder_ / PathFromUtf8(printer.name + ".bin");
        auto file = std::make_shared<FileDevice>(path);
        files_[printer.name] = file;
        const std::string label = Utf8Path(path);
        PortSetup setup;
        // Each call makes a new wrapper around the same FileDevice, which the map holds too.
        setup.makeDevice = [file] { return std::make_unique<KeptOpenDevice>(file); };
        setup.target = [label] { return PortTarget{label, ConnectionType::File, LineRules::None}; };
        // Read before the old setup is overwritten, so the printer keeps its own timing.
        setup.timing = printer.connection.setup.timing;
        printer.connection.setup = std::move(setup);
        printer.connection.label = label;
        printer.connection.device = "file:" + label;
        printer.connection.alsoReaches.clear();
    }
}

void IntoFolder::Close(const std::string& printer)
{
    const auto found = files_.find(printer);
    if (found == files_.end())
        return;
    // Asked before closing, as a closed file no longer shows that a step opened it. Written
    // therefore turns true here, not at the first write.
    if (found->second->IsOpen())
        written_.insert(printer);
    found->second->Close();
}

std::string IntoFolder::FileOf(const std::string& printer) const
{
    return Utf8Path(folder_ / PathFromUtf8(printer + ".bin"));
}

bool IntoFolder::Written(const std::string& printer) const
{
    return written_.count(printer) > 0;
}

}  // namespace quav::cli
