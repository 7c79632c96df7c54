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

struct JobFile {
    std::filesystem::path path;
    std::string name;
    std::optional<int> parallel;
    OnFailure onFailure = OnFailure::Continue;
    std::vector<JobFileEntry> files;
    std::vector<JobPrinter> printers;
    std::vector<JobStep> steps;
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
