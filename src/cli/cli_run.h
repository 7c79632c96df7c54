#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/cli_options.h"
#include "connection/connection.h"
#include "download/actions.h"
#include "download/failure_message.h"
#include "download/failure_reason.h"
#include "settings/settings.h"

namespace quav::cli {

// Objects keep their keys in the order written, for people reading them.
using Json = nlohmann::ordered_json;

// One run of the command line after parsing: the settings, where output goes,
// and how an action is driven on the chosen port.
class CliRun {
public:
    explicit CliRun(const GlobalOptions& options);

    const GlobalOptions& options() const { return options_; }

    // Loads the settings file once, with this run's overrides; on failure
    // tells why and returns nullptr.
    const Settings* settings();
    // The settings file this run reads.
    std::filesystem::path SettingsPath() const;

    // A failure for the user: "quav: TEXT" and the detail on stderr, or with
    // --json the reason, message and detail of the result object. The first
    // failure is the result's; later ones join its detail. A reason of None
    // is filled in by whoever knows it (an action's result).
    void Fail(FailureReason reason, const std::string& text, const std::string& detail = {});

    // Something the user should know that is no failure: "quav: note: TEXT"
    // on stderr, or with --json a notice event.
    void Note(const std::string& text);

    // One JSON object on its own line on stdout (only with --json). Text
    // that is not valid UTF-8 comes out with U+FFFD in its place.
    void EmitJson(const Json& object);

    // Runs an action on the port named by --port, with progress, the trace and
    // the questions of a terminal. `file` is what the action is asked to send.
    // Returns the exit code.
    int RunAction(const std::function<ActionResult(ActionContext&)>& action,
                  const std::optional<std::filesystem::path>& file);

    // Fields a command adds to its result object.
    void AddResultFields(const Json& fields) { actionFields_.update(fields); }

    // Ends the run: with --json the last line is the result object, in one
    // shape for every command, whether it succeeded or not.
    int Conclude(int exitCode);

private:
    struct Failure {
        FailureReason reason = FailureReason::None;
        FailureMessage text;
    };

    // True when the file to send is also written by this run: into a file
    // connection or the trace.
    bool WouldOverwrite(const std::optional<std::filesystem::path>& file, const Connection& port);

    GlobalOptions options_;
    std::optional<Settings> settings_;
    bool settingsFailed_ = false;
    std::optional<Failure> failure_;
    Json actionFields_ = Json::object();  // what an action adds to the result
};

// Tells a command line that CLI11 refused: with --json (looked for in the raw
// arguments, as parsing did not finish) the usage result object too.
int ConcludeUsageError(int argc, char** argv, const std::string& what);

}  // namespace quav::cli
