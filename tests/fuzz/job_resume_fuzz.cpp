// An earlier run's report, as --resume reads it, on any text against one
// plan: it is taken or refused with a reason, and what it takes never points
// past the plan's steps.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "session/job_resume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const quav::job::Plan plan = [] {
        quav::job::Plan plan;
        plan.job.name = "Line 3";
        auto firmware = std::make_unique<quav::job::PlannedFile>();
        firmware->id = "fw24";
        firmware->pin.file = "images/fw.bin";
        firmware->pin.size = 3;
        quav::job::PlannedStep flash;
        flash.kind = quav::job::StepKind::Firmware;
        flash.file = firmware.get();
        plan.files.push_back(std::move(firmware));
        quav::job::PlannedStep init;
        init.index = 1;
        init.kind = quav::job::StepKind::Init;
        plan.steps = {flash, init};
        for (const char* name : {"one", "two"}) {
            quav::job::PlannedPrinter printer;
            printer.name = name;
            printer.port = std::string("file:/nowhere/") + name;
            printer.connection.device = "device /nowhere/" + std::string(name);
            plan.printers.push_back(std::move(printer));
        }
        return plan;
    }();

    const quav::session::ResumePoints points =
        quav::session::ReadResumePoints(std::string_view(reinterpret_cast<const char*>(data), size), plan);
    if (!points.error.empty() && (!points.startAt.empty() || !points.notes.empty()))
        std::abort();  // a refused report leaves nothing out
    for (const auto& [name, first] : points.startAt)
        if (first < 0 || first > static_cast<int>(plan.steps.size()))
            std::abort();
    return 0;
}
