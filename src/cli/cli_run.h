#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "download/actions.h"
#include "settings/settings.h"

namespace quav::cli {

// One run of the command line after parsing: the settings, where output goes,
// and how an action is driven on the chosen port.
class CliRun {
public:
    explicit CliRun(const GlobalOptions& options);

    const GlobalOptions& options() const { return options_; }

    // Loads the settings file once, with this run's overrides; on failure
    // prints why and returns nullptr.
    const Settings* settings();
    // The settings file this run reads.
    std::filesystem::path SettingsPath() const;

    // A failure for the user: "quav: TEXT" and the detail on stderr, or a
    // JSON result object with --json.
    void Fail(const std::string& text, const std::string& detail = {});

    // One JSON object on its own line on stdout (only with --json).
    void EmitJson(const std::string& object);

    // Runs an action on the port named by --port, with progress, the trace and
    // the questions of a terminal. `file` is what the action is asked to send.
    // Returns the exit code.
    int RunAction(const std::function<ActionResult(ActionContext&)>& action,
                  const std::optional<std::filesystem::path>& file);

    // Ends the run: with --json a failure that gave no result object yet gets
    // one, so a script always finds the result on the last line.
    int Conclude(int exitCode);

private:
    GlobalOptions options_;
    // True when the file to send is also written by this run.
    bool WouldOverwrite(const std::optional<std::filesystem::path>& file);

    std::optional<Settings> settings_;
    bool settingsFailed_ = false;
    bool resultEmitted_ = false;
};

// JSON text of a string, quotes included.
std::string JsonString(const std::string& text);

}  // namespace quav::cli
