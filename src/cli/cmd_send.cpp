/*
 * Registers the subcommands that send to the printer: three that take a file and two that take no
 * argument. Parsing sends nothing: a subcommand's callback only hands a runner to `select`, and
 * that runner later calls CliRun::RunAction with the action chosen here. The two helpers differ
 * only in whether the action gets a path or nullopt.
 */
#include <memory>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "text/utf8_path.h"

namespace quav::cli {
namespace {

using Action = ActionResult (*)(ActionContext&);

void AddFileCommand(CLI::App& app, const SelectRunner& select, const char* name, const char* help, Action action)
{
    // On the heap because the parser writes the argument here after this function has returned;
    // the callback and the runner each hold a share, so the string lives until the action runs.
    auto file = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand(name, help);
    command->add_option("FILE", *file, "the file to send")->required();
    command->callback([select, file, action] {
        select([file, action](CliRun& run) { return run.RunAction(action, PathFromUtf8(*file)); });
    });
}

void AddLineCommand(CLI::App& app, const SelectRunner& select, const char* name, const char* help, Action action)
{
    CLI::App* command = app.add_subcommand(name, help);
    command->callback(
        [select, action] { select([action](CliRun& run) { return run.RunAction(action, std::nullopt); }); });
}

ActionResult Firmware(ActionContext& context)
{
    return DownloadFirmware(context);
}

}  // namespace

void AddSendCommands(CLI::App& app, GlobalOptions&, const SelectRunner& select)
{
    AddFileCommand(app, select, "firmware", "Send a firmware image with its mark command, CRC and trailer", Firmware);
    AddFileCommand(app, select, "dl-firmware", "Send a DL-mode firmware image of at most 128 KiB", DownloadDlFirmware);
    AddFileCommand(app, select, "binary", "Send a file's bytes unchanged", DownloadBinaryFile);
    AddLineCommand(app, select, "init", "Initialize the printer (^default)", InitializePrinter);
    AddLineCommand(app, select, "change-mode", "Send the change-mode command", ChangeMode);
}

}  // namespace quav::cli
