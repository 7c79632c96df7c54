#include "discovery/service_browser.h"

namespace quav {
namespace {

class NoBrowser final : public ServiceBrowser {
public:
    BrowseStatus Browse(const std::string&, std::chrono::steady_clock::time_point,
                        const std::function<bool(const ServiceAnswer&)>&, const std::function<bool()>&) override
    {
        return {BrowseStatus::Kind::NoService, "finding network printers by name is not built yet"};
    }
};

}  // namespace

std::unique_ptr<ServiceBrowser> MakeSystemServiceBrowser()
{
    return std::make_unique<NoBrowser>();
}

}  // namespace quav
