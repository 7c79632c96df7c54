/*
 * Works out which time limits and retries hold for each printer by merging its own settings, those
 * given for the run and the job's. Effective picks one value in seconds and Milliseconds converts
 * it; RunOptionsFor does this for each printer of a plan.
 */
#include "session/run_limits.h"

namespace quav::session {

double Effective(std::optional<double> own, bool given, double option, std::optional<double> run)
{
    if (own)
        return *own;
    // With an option of 30 and 45 in the job's [run], the result is 45, or 30 if the option was
    // given.
    if (given || !run)
        return option;
    return *run;
}

std::chrono::milliseconds Milliseconds(double seconds)
{
    // Cuts off fractions: 1.2345 s gives 1234 ms.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

std::chrono::milliseconds NetTimeoutOf(const job::JobPrinter& printer, const job::PrinterSettings& run,
                                       const GivenLimits& given)
{
    return Milliseconds(
        Effective(printer.settings.netTimeout, given.netTimeoutGiven, given.netTimeoutSeconds, run.netTimeout));
}

job::RunOptions RunOptionsFor(const job::Plan& plan, const GivenLimits& given)
{
    job::RunOptions options;
    options.parallel = plan.job.parallel.value_or(0);
    options.maxFailed = plan.job.maxFailed;
    for (const job::JobPrinter& printer : plan.job.printers) {
        const job::PrinterSettings& own = printer.settings;
        const job::PrinterSettings& all = plan.job.run;
        job::RunOptions::PrinterLimits limits;
        limits.limits.clearToSend =
            Milliseconds(Effective(own.ctsTimeout, given.ctsTimeoutGiven, given.ctsTimeoutSeconds, all.ctsTimeout));
        limits.limits.stall = Milliseconds(
            Effective(own.stallTimeout, given.stallTimeoutGiven, given.stallTimeoutSeconds, all.stallTimeout));
        // A retry policy is taken whole, not merged field by field.
        limits.retry = own.retry ? *own.retry : all.retry.value_or(job::RetryPolicy{});
        // Keyed by name, so a second printer of the same name would replace the first one's
        // limits.
        options.printerLimits[printer.name] = limits;
    }
    options.limits.clearToSend = Milliseconds(given.ctsTimeoutSeconds);
    options.limits.stall = Milliseconds(given.stallTimeoutSeconds);
    return options;
}

}  // namespace quav::session
