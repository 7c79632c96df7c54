#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quav::job {

// A job file that cannot be used; the text names the file, the line and the key.
class JobFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class OnFailure { Continue, Stop };

// How many printers may fail before no more start: a count, or a percentage
// of the printers a run starts, rounded up. A count of 0 sets no budget.
struct FailureBudget {
    int count = 0;
    bool percent = false;
    // The number of failures that stops a run starting `printers`.
    int For(std::size_t printers) const;
};

// How often a step that reached nothing of the printer is tried: `attempts`
// counts every try, the first included; the wait before the next starts at
// `backoff` seconds and doubles up to `backoffMax`.
struct RetryPolicy {
    int attempts = 1;
    double backoff = 5;
    double backoffMax = 60;
    // The wait after try `tried` (from 1) failed.
    double WaitAfter(int tried) const;
};

// Time limits and retries a printer or the whole run may set; unset ones
// come from the command line or the defaults.
struct PrinterSettings {
    std::optional<double> stallTimeout;  // seconds
    std::optional<double> netTimeout;
    std::optional<double> ctsTimeout;
    std::optional<RetryPolicy> retry;
};

// What one step does to a printer.
enum class StepKind { Firmware, DlFirmware, Binary, Font, Init, ChangeMode, Wait, WaitReachable };

// The key that names a step's action in the job file ("firmware", "wait_reachable").
std::string_view StepKindKey(StepKind kind);

struct JobFileEntry {
    std::string id;
    std::filesystem::path path;  // relative paths taken from the job file's folder
    std::string sha256;          // lower-case hexadecimal
    int line = 0;
};

struct JobPrinter {
    std::string name;
    std::string port;  // anything --port takes
    std::string uuid{};  // the UUID the printer must announce, lower case; empty: not pinned
    PrinterSettings settings{};
    int line = 0;        // of the [[printer]] or [[printer_list]] that gives it
    std::string source{};  // where a person finds it: "job.toml:7", "line3.csv:17", "job.toml:20 (n = 23)"
};

struct JobStep {
    StepKind kind = StepKind::Init;
    std::string fileId;                 // firmware, dl_firmware, binary
    std::string font;                   // font: the installed font's name
    char letter = 'A';                  // font
    std::optional<std::string> sha256;  // font: the font file's, when pinned
    double seconds = 0;                 // wait, wait_reachable
    int line = 0;
};

// A [[wave]]: which printers it takes, and what comes before the next one.
struct JobWave {
    enum class Size { Count, Percent, Names };
    Size size = Size::Count;
    int count = 0;                   // Count: printers; Percent: of the printers the run starts
    std::vector<std::string> names;  // Names
    std::optional<double> pause;     // seconds before the next wave starts
    bool ask = false;                // pause = "ask": the next wave starts once a person says so
    int line = 0;
};

struct JobFile {
    std::filesystem::path path;
    std::string name;
    std::optional<int> parallel;
    OnFailure onFailure = OnFailure::Continue;
    FailureBudget maxFailed;  // on_failure = "stop" is max_failed = 1
    PrinterSettings run;  // [run]'s, for every printer that sets none of its own
    std::vector<JobFileEntry> files;
    std::vector<JobPrinter> printers;
    std::vector<JobStep> steps;
    std::vector<JobWave> waves;  // in order; printers no wave names form one more
};

// A job file larger than this is no job file.
inline constexpr std::size_t kLargestJobFile = 4 * 1024 * 1024;

// Gives the text of a file a [[printer_list]] names, or throws JobFileError.
using ListFileReader = std::function<std::string(const std::filesystem::path& path)>;

// Reads a job file's text; `path` names it in errors and gives the folder
// relative file paths start from. Printer lists are read with `readList`,
// from disk when it is empty. Throws JobFileError.
JobFile ParseJobFile(std::string_view text, const std::filesystem::path& path, const ListFileReader& readList = {});

// Reads and parses the file. Throws JobFileError.
JobFile LoadJobFile(const std::filesystem::path& path);

}  // namespace quav::job
