/*
 * Runs one browse for a bounded time and gathers its answers into a single result, merging each as
 * it arrives so that `enough` judges the list as it then stands.
 */
#include "discovery/service_browser.h"

namespace quav {

BrowseResult BrowseAnnouncedPrinters(ServiceBrowser& browser, std::chrono::milliseconds time,
                                     const std::function<bool()>& keepGoing,
                                     const std::function<bool(const std::vector<AnnouncedPrinter>&)>& enough)
{
    BrowseResult result;
    const auto start = std::chrono::steady_clock::now();
    result.status = browser.Browse(
        kRawPrinterServiceType, start + time,
        [&](const ServiceAnswer& answer) {
            MergeAnswer(result.printers, answer);
            // Calling an empty std::function throws, so `enough` is tested first.
            return !enough || !enough(result.printers);
        },
        keepGoing);
    result.browsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return result;
}

}  // namespace quav
