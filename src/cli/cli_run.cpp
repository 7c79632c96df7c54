/*
 * Drives one command from its settings to its exit code. RunAction loads the settings, resolves
 * the port, refuses clashing files, starts the trace, runs the action under a terminal host and
 * turns the result into 0, 1 or 2. Failures on the way gather in one record and the action's
 * figures in a set of JSON fields; Conclude joins both into the last JSON line, so it must come
 * after everything that may fail or add fields. Without --json, failures go to stderr as they
 * happen.
 */
#include "cli/cli_run.h"

#include <cstdio>
#include <iostream>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/terminal_text.h"
#include "cli/port_choice.h"
#include "connection/system_connections.h"
#include "cli/terminal_host.h"
#include "cli/terminal_os.h"
#include "connection/usb_explanation.h"
#include "port/trace_recorder.h"
#include "text/utf8_path.h"

namespace quav::cli {
namespace {

// Supplies the JSON outcome field and, when an action fails without telling why, the failure's
// text. With no default in the switch, a compiler can point out an enumerator that has no name
// here.
const char* OutcomeName(ActionResult::Outcome outcome)
{
    switch (outcome) {
    case ActionResult::Outcome::Done:
        return "done";
    case ActionResult::Outcome::NothingChosen:
        return "nothing-chosen";
    case ActionResult::Outcome::Refused:
        return "refused";
    case ActionResult::Outcome::OpenFailed:
        return "open-failed";
    case ActionResult::Outcome::WriteFailed:
        return "write-failed";
    case ActionResult::Outcome::ReadFailed:
        return "read-failed";
    case ActionResult::Outcome::Cancelled:
        return "cancelled";
    case ActionResult::Outcome::ClearToSendTimeout:
        return "cts-timeout";
    case ActionResult::Outcome::Stalled:
        return "stalled";
    }
    return "failed";
}

// The connection as the user named it, with the device it reaches when that
// is another name.
std::string DeviceLabel(const Connection& connection)
{
    // An empty target, or one equal to the name, adds nothing. Name "lab" with target
    // "/dev/usb/lp0" gives "lab (/dev/usb/lp0)".
    if (connection.target.empty() || connection.target == connection.Name())
        return connection.Name();
    return connection.Name() + " (" + connection.target + ")";
}

}  // namespace

CliRun::CliRun(const GlobalOptions& options) : options_(options) {}

std::filesystem::path CliRun::SettingsPath() const
{
    return options_.config.empty() ? DefaultSettingsPath() : PathFromUtf8(options_.config);
}

// Either result is kept: loaded settings are handed out again by pointer into this object, and a
// failure is remembered so that a second call returns nullptr without telling it twice.
const Settings* CliRun::settings()
{
    if (settings_)
        return &*settings_;
    if (settingsFailed_)
        return nullptr;
    const std::filesystem::path path = SettingsPath();
    // Only a file named with --config has to exist here; the default path goes to LoadSettings
    // unchecked.
    if (!options_.config.empty() && !std::filesystem::exists(path)) {
        settingsFailed_ = true;
        Fail(FailureReason::SettingsUnreadable, "Can't read settings", Utf8Path(path) + ": No such file or directory");
        return nullptr;
    }
    try {
        settings_ = LoadSettings(path);
    } catch (const SettingsError& error) {
        settingsFailed_ = true;
        // A stop ends a wait in the open (a FIFO with no writer, a slow mount)
        // with an error that is the user's doing, not the file's.
        if (TerminalHost::interrupted)
            Fail(FailureReason::Cancelled, "Cancelled", "Stopped while reading the settings file " + Utf8Path(path) + ".");
        else
            Fail(FailureReason::SettingsUnreadable, "Can't read settings", error.what());
        return nullptr;
    }
    try {
        ApplyUsbVendorEnvironment(*settings_);
        if (!options_.usbVendor.empty())
            OverrideUsbVendorId(*settings_, options_.usbVendor, UsbVendorSource::CommandLine, "--usb-vendor");
    } catch (const SettingsError& error) {
        // The load above has already stored them; left in place, the next call would return
        // settings whose vendor id was refused.
        settings_.reset();
        settingsFailed_ = true;
        Fail(FailureReason::UsbVendorInvalid, "Bad USB vendor id", error.what());
        return nullptr;
    }
    return &*settings_;
}

void CliRun::Fail(FailureReason reason, const std::string& text, const std::string& detail)
{
    // The first call creates the record. A later one supplies a reason only while that is still
    // None, so a known cause is not replaced by its consequences.
    if (!failure_)
        failure_ = Failure{reason, {}};
    else if (failure_->reason == FailureReason::None)
        failure_->reason = reason;
    failure_->text.Add(text, detail);
    if (options_.json)
        return;
    std::cerr << "quav: " << EscapeControls(text) << '\n';
    std::size_t start = 0;
    // Splits the detail at newlines and indents each piece, skipping empty ones: "a", a blank line
    // and "b" print as two lines.
    while (start < detail.size()) {
        const std::size_t end = detail.find('\n', start);
        const std::string line = detail.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty())
            std::cerr << "  " << EscapeControls(line) << '\n';
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void CliRun::Note(const std::string& text)
{
    if (options_.json)
        EmitJson(Json{{"event", "notice"}, {"text", text}});
    else
        std::cerr << "quav: note: " << EscapeControls(text) << '\n';
}

void CliRun::EmitJson(const Json& object)
{
    if (!options_.json)
        return;
    // An indent of -1 keeps the object on one line, and the flush lets a reader on a pipe see each
    // event as it happens.
    std::cout << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
}

bool CliRun::WouldOverwrite(const std::optional<std::filesystem::path>& file, const Connection& port)
{
    // Compared as files, not names: "./a.bin" and a link to it are a.bin too.
    std::vector<std::pair<std::string, std::filesystem::path>> paths;
    if (file)
        paths.emplace_back("the file to send", *file);
    if (port.type == ConnectionType::File)
        paths.emplace_back("the --port file", PathFromUtf8(port.target));
    if (!options_.trace.empty())
        paths.emplace_back("the --trace file", PathFromUtf8(options_.trace));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        for (std::size_t j = i + 1; j < paths.size(); ++j) {
            std::error_code ec;
            // An error, such as a path that does not exist, counts as no clash.
            if (std::filesystem::equivalent(paths[i].second, paths[j].second, ec) && !ec) {
                Fail(FailureReason::FileClash,
                     "Refused: " + paths[i].first + " and " + paths[j].first + " are the same file",
                     Utf8Path(paths[i].second) + " would be overwritten while it is used.");
                return true;
            }
        }
    }
    return false;
}

int CliRun::Conclude(int exitCode)
{
    if (!options_.json)
        return exitCode;
    Json result{{"result", exitCode == 0 ? "ok" : "failed"}, {"exit_code", exitCode}};
    // A command that failed without giving a reason still gets a code: Usage for exit code 2,
    // OpenFailed for any other.
    if (exitCode != 0) {
        const Failure failure = failure_.value_or(Failure{});
        const FailureReason reason = failure.reason == FailureReason::None
                                         ? (exitCode == 2 ? FailureReason::Usage : FailureReason::OpenFailed)
                                         : failure.reason;
        result["reason"] = FailureReasonCode(reason);
        result["retry"] = RetryMayHelp(reason);
        result["message"] = failure.text.message;
        result["detail"] = failure.text.detail;
    }
    // Merged last, so a field named like one above replaces it.
    result.update(actionFields_);
    EmitJson(result);
    return exitCode;
}

int ConcludeUsageError(int argc, char** argv, const std::string& what)
{
    GlobalOptions options;
    for (int i = 1; i < argc; ++i)
        options.json = options.json || std::string(argv[i]) == "--json";
    CliRun run(options);
    run.Fail(FailureReason::Usage, "Usage error", what);
    return run.Conclude(2);
}

int CliRun::RunAction(const std::function<ActionResult(ActionContext&)>& action,
                      const std::optional<std::filesystem::path>& file)
{
    const Settings* loaded = settings();
    if (!loaded)
        return 1;
    ConnectionCatalog catalog = SystemConnectionCatalog(*loaded, SettingsPath());
    catalog.UseBrowse(RunBrowse(catalog, options_));
    PortChoice port = ResolvePort(options_.port, catalog, NetworkTimeoutsOf(options_));
    if (!port.ok()) {
        // A mistake in the --port text is a usage error and ends with 2; any other reason for
        // having no port ends with 1.
        if (port.reason != FailureReason::Usage) {
            Fail(port.reason, "Printer not found", port.error);
            return 1;
        }
        Fail(FailureReason::Usage, "Bad --port", port.error);
        return 2;
    }
    // Has to come before the trace recorder is made and the action runs, while the files are still
    // untouched.
    if (WouldOverwrite(file, *port.connection))
        return 2;

    std::optional<TraceRecorder> trace;
    if (!options_.trace.empty()) {
        trace.emplace(PathFromUtf8(options_.trace));
        if (!trace->ok()) {
            Fail(FailureReason::TraceUnwritable, "Can't write the trace", trace->error());
            return 1;
        }
        // The setup holds a bare pointer, so the recorder has to outlive the action; declared at
        // function scope, it does.
        port.setup.observer = &*trace;
    }

    TerminalHost::Options hostOptions;
    hostOptions.interactive = StdinIsTerminal() && StderrIsTerminal();
    hostOptions.showBar = StderrIsTerminal() && !options_.quiet && !options_.json;
    hostOptions.json = options_.json;
    // The cast drops what is below a millisecond: 2.5 seconds gives 2500, 0.0015 gives 1.
    hostOptions.clearToSendTimeout =
        std::chrono::milliseconds(static_cast<long long>(options_.ctsTimeoutSeconds * 1000));
    hostOptions.stallTimeout = std::chrono::milliseconds(static_cast<long long>(options_.stallTimeoutSeconds * 1000));
    hostOptions.device = DeviceLabel(*port.connection);
    TerminalHost host(*this, file, hostOptions);

    ActionContext context{host, host, port.setup};
    const ActionResult result = action(context);

    bool traceOk = true;
    // Finished before the exit code is settled, as a trace that could not be completed fails the
    // run even when the action succeeded.
    if (trace && !trace->Finish()) {
        Fail(FailureReason::TraceUnwritable, "Can't write the trace", trace->error());
        traceOk = false;
    }

    if (!result.ok()) {
        // Stopped by the host: its own reason is the more exact one.
        const FailureReason reason =
            result.reason == FailureReason::Cancelled && host.stopCause() != FailureReason::None ? host.stopCause()
                                                                                                 : result.reason;
        // A failure was told without a reason, so the result supplies it. If none was told, the
        // outcome's name becomes the text; a reason already known stays.
        if (failure_ && failure_->reason == FailureReason::None)
            failure_->reason = reason;
        else if (!failure_)
            Fail(reason, OutcomeName(result.outcome));
    }
    const bool ok = result.ok() && traceOk;
    // This replaces the whole object: fields added earlier are dropped, so a command adds its own
    // after RunAction returns.
    actionFields_ = Json{
        {"outcome", OutcomeName(result.outcome)}, {"file_bytes", result.fileBytes}, {"wire_bytes", result.bytesSent}};
    if (result.bytesQueued)
        actionFields_["bytes_queued"] = *result.bytesQueued;
    // The window's status text holds only once everything went out.
    if (result.ok())
        actionFields_["status"] = host.status();
    // Depends on the action alone: after a failed trace the status is still printed, though the
    // exit code is 1.
    if (!options_.json && result.ok() && !host.status().empty())
        std::cout << host.status() << '\n';
    return ok ? 0 : 1;
}

}  // namespace quav::cli
