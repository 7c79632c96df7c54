#include "window/job_draft.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "checksum/sha256.h"
#include "session/discover_toml.h"
#include "text/open_file.h"
#include "text/utf8_path.h"

namespace quav::window {
namespace {

// The file's SHA-256 in hexadecimal, or why it cannot be read.
struct Hashed {
    std::string hex;
    std::string error;
};

Hashed HashFile(const std::string& name)
{
    const std::filesystem::path path = PathFromUtf8(name);
    std::error_code ec;
    // A FIFO or a device would hold the window's thread on its first read,
    // and the job's check refuses them anyway.
    if (!std::filesystem::is_regular_file(path, ec))
        return {{}, name + ": " + (ec ? ec.message() : std::string("not a plain file"))};
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
    if (!file)
        return {{}, name + ": " + std::strerror(errno)};
    Sha256 hash;
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        hash.Update(std::span<const std::uint8_t>(buffer, got));
        if (got < sizeof buffer) {
            if (std::ferror(file.get()))
                return {{}, name + ": " + std::strerror(errno)};
            break;
        }
    }
    return {Sha256::Hex(hash.Finish()), {}};
}

// Relative paths in a job file start from its own folder, which need not be
// the folder the window runs in.
std::string Absolute(const std::string& name)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(name), ec);
    return ec ? name : Utf8Path(absolute);
}

}  // namespace

JobDraft::Text JobDraft::Toml() const
{
    if (steps.empty())
        return {{}, "The job has no step: choose what to send"};
    if (printers.empty())
        return {{}, "The job has no printer: no printer was found on the network"};
    std::string files;
    std::string stepTables;
    int fileCount = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const std::string key(job::StepKindKey(step.kind));
        stepTables += "\n[[step]]\n";
        if (!JobDraft::SendsAFile(step.kind)) {
            if (step.kind != job::StepKind::Init && step.kind != job::StepKind::ChangeMode)
                return {{}, "Step " + std::to_string(i + 1) + " (" + key + ") is not one a draft makes"};
            stepTables += key + " = true\n";
            continue;
        }
        if (step.file.empty())
            return {{}, "Step " + std::to_string(i + 1) + " (" + key + ") has no file"};
        const Hashed hashed = HashFile(step.file);
        if (!hashed.error.empty())
            return {{}, "Can't read the file of step " + std::to_string(i + 1) + " (" + key + "): " + hashed.error};
        const std::string id = "file" + std::to_string(++fileCount);
        files += "\n[[file]]\nid = " + session::TomlString(id) + "\npath = " +
                 session::TomlString(Absolute(step.file)) +
                 "\nsha256 = " + session::TomlString(hashed.hex) + "\n";
        stepTables += key + " = " + session::TomlString(id) + "\n";
    }
    std::string toml = "version = 1\n";
    if (!name.empty())
        toml += "name = " + session::TomlString(name) + "\n";
    return {toml + files + "\n" + session::PrinterBlocks(printers) + stepTables, {}};
}

bool JobDraft::SendsAFile(job::StepKind kind)
{
    return kind == job::StepKind::Firmware || kind == job::StepKind::DlFirmware || kind == job::StepKind::Binary;
}

std::string JobDraft::RefusedAsJobFile(const std::string& path) const
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].file.empty())
            continue;
        std::error_code ec;
        // Only an existing job file can be a step's: a new one is no file yet.
        if (std::filesystem::equivalent(PathFromUtf8(path), PathFromUtf8(steps[i].file), ec))
            return path + ": this is the file step " + std::to_string(i + 1) + " (" +
                   std::string(job::StepKindKey(steps[i].kind)) +
                   ") sends; the job file would replace it. Choose another name for the job file.";
    }
    return {};
}

}  // namespace quav::window
