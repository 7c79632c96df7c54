#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "discovery/service_browser.h"

namespace quav::testing {

// A ServiceBrowser that hands over the answers a test scripts, in order, and
// records each browse it was asked for.
class FakeServiceBrowser : public ServiceBrowser {
public:
    std::vector<ServiceAnswer> answers;
    BrowseStatus status;              // how every browse ends
    std::vector<std::string> browsed;  // the type of each browse, in order
    int answersHanded = 0;             // over all browses

    BrowseStatus Browse(const std::string& type, std::chrono::steady_clock::time_point,
                        const std::function<bool(const ServiceAnswer&)>& onAnswer,
                        const std::function<bool()>& keepGoing) override
    {
        browsed.push_back(type);
        if (!status.ok())
            return status;
        for (const ServiceAnswer& answer : answers) {
            if (!keepGoing())
                break;
            ++answersHanded;
            if (!onAnswer(answer))
                break;
        }
        return status;
    }
};

}  // namespace quav::testing
