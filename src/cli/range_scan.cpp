#include "cli/range_scan.h"

#include "cli/cli_run.h"

namespace quav::cli {

int RunRangeScan(CliRun& run, const std::string&, bool)
{
    run.Fail(FailureReason::Usage, "Usage error", "--scan is not available yet");
    return 2;
}

}  // namespace quav::cli
