#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "job/job_host.h"
#include "job/job_plan.h"
#include "port/os_device.h"

namespace quav::cli {

// A rehearsal into a folder: each printer's stream goes into its own file
// there, NAME.bin, opened by its first step and written step after step, so
// that the file holds exactly what the printer would receive.
class IntoFolder {
public:
    explicit IntoFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Makes sure the folder is there, creating it when only it is missing;
    // why it cannot be used, or empty.
    std::string Prepare() const;

    // Points every printer of the plan at its file in place of its connection.
    void Redirect(job::Plan& plan);

    // Closes the printer's file once its last step is done.
    void Close(const std::string& printer);

    // The printer's file, as messages name it.
    std::string FileOf(const std::string& printer) const;
    // Whether a step of the printer opened its file, which it then emptied.
    bool Written(const std::string& printer) const;

private:
    std::filesystem::path folder_;
    std::map<std::string, std::shared_ptr<OsDevice>> files_;
    std::set<std::string> written_;
};

// A job's front end that closes each printer's file as the printer ends and
// passes everything on to the one that draws the job.
class IntoJobHost : public job::JobHost {
public:
    IntoJobHost(job::JobHost& shown, IntoFolder& folder) : shown_(shown), folder_(folder) {}

    void StepStarted(const job::PrinterReport& printer, const job::PlannedStep& step) override
    {
        shown_.StepStarted(printer, step);
    }
    void StepProgress(const job::PrinterReport& printer, const job::PlannedStep& step,
                      const SendProgress& progress) override
    {
        shown_.StepProgress(printer, step, progress);
    }
    void StepEnded(const job::PrinterReport& printer, const job::StepReport& step) override
    {
        shown_.StepEnded(printer, step);
    }
    void PrinterEnded(const job::PrinterReport& printer) override
    {
        folder_.Close(printer.name);
        shown_.PrinterEnded(printer);
    }
    void Notice(const job::PrinterReport& printer, const std::string& text) override { shown_.Notice(printer, text); }
    bool Tick() override { return shown_.Tick(); }
    void Checkpoint(const job::JobReport& sofar) override { shown_.Checkpoint(sofar); }

private:
    job::JobHost& shown_;
    IntoFolder& folder_;
};

}  // namespace quav::cli
