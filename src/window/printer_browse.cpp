#include "window/printer_browse.h"

#include <exception>

namespace quav::window {

bool PrinterBrowse::Start(Browse browse, std::chrono::milliseconds time, Found found)
{
    if (run_)
        return false;
    if (thread_.joinable())
        thread_.join();  // an earlier browse's thread, done but for its exit
    auto run = std::make_shared<Run>();
    run->found = std::move(found);
    run_ = run;
    thread_ = std::thread([this, run, browse = std::move(browse), time] {
        BrowseResult result;
        try {
            result = browse(time, [&run] { return !run->stopped.load(); }, {});
        } catch (const std::exception& error) {
            result.status = {BrowseStatus::Kind::Failed, error.what()};
        } catch (...) {
            result.status = {BrowseStatus::Kind::Failed, "the browse failed"};
        }
        if (run->stopped)
            return;
        // Stop() joins this thread before the loop can go, so the loop is
        // still there to take the work; the work itself finds out whether
        // the browse was stopped meanwhile.
        std::weak_ptr<Run> weak = run;
        events_.Post([this, weak, result = std::move(result)] {
            if (const std::shared_ptr<Run> posted = weak.lock())
                Finished(posted, result);
        });
    });
    return true;
}

void PrinterBrowse::Finished(const std::shared_ptr<Run>& run, const BrowseResult& result)
{
    if (run->stopped || run != run_)
        return;
    run_.reset();
    if (thread_.joinable())
        thread_.join();  // it has posted this and does nothing more
    run->found(result);
}

void PrinterBrowse::Stop()
{
    if (run_) {
        run_->stopped = true;
        run_.reset();
    }
    if (thread_.joinable())
        thread_.join();
}

}  // namespace quav::window
