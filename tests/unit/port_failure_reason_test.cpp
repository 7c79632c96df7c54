/*
 * Builds a PortFailure from each row, turns it into a reason with ReasonOfPortFailure and compares
 * the code text of that reason. The rows fix an order of precedence: a kind such as Cancelled
 * decides first, then a network error with a code of its own, and otherwise the kind together with
 * its device cause.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "download/port_failure_reason.h"

namespace quav {
namespace {

using Kind = PortFailure::Kind;

struct Case {
    Kind kind;
    DeviceError cause;
    // Empty for a device without a network. That differs from NetworkError::Other, which is a
    // network error too vague to have its own code, though a failed open ends as open-failed
    // either way.
    std::optional<NetworkError> network;
    std::string code;
};

// Every network error has its code, an open's and a write's alike; what the
// connection cannot tell apart keeps the port's own code.
TEST(ReasonOfPortFailure, NetworkErrorsHaveCodesOfTheirOwn)
{
    // The cause stays Other in the open and write rows that carry a network error, so a code such
    // as connection-refused can come only from that error. With no network error the cause
    // matters: Busy turns a failed open into port-busy.
    const Case cases[] = {
        {Kind::OpenFailed, DeviceError::Other, NetworkError::Refused, "connection-refused"},
        {Kind::OpenFailed, DeviceError::Other, NetworkError::HostNotFound, "host-unknown"},
        {Kind::OpenFailed, DeviceError::Other, NetworkError::LookupTimedOut, "network-timeout"},
        {Kind::OpenFailed, DeviceError::Other, NetworkError::ConnectTimedOut, "network-timeout"},
        {Kind::OpenFailed, DeviceError::Other, NetworkError::Unreachable, "network-timeout"},
        {Kind::OpenFailed, DeviceError::Other, NetworkError::Cancelled, "cancelled"},
        {Kind::OpenFailed, DeviceError::Other, NetworkError::Other, "open-failed"},
        {Kind::WriteFailed, DeviceError::Other, NetworkError::Reset, "connection-lost"},
        {Kind::WriteFailed, DeviceError::Other, NetworkError::ClosedEarly, "connection-lost"},
        {Kind::WriteFailed, DeviceError::Other, NetworkError::NeverClosed, "write-failed"},
        {Kind::WriteFailed, DeviceError::Other, NetworkError::Other, "write-failed"},
        // The port's own stop outranks what the connection said.
        {Kind::Cancelled, DeviceError::None, NetworkError::Reset, "cancelled"},
        {Kind::ClearToSendRefused, DeviceError::None, std::nullopt, "cts-timeout"},
        // Devices without a network keep their kinds' codes.
        {Kind::OpenFailed, DeviceError::Busy, std::nullopt, "port-busy"},
        {Kind::OpenFailed, DeviceError::Other, std::nullopt, "open-failed"},
        {Kind::WriteFailed, DeviceError::Missing, std::nullopt, "write-failed"},
    };
    for (const Case& c : cases) {
        PortFailure failure;
        failure.kind = c.kind;
        failure.cause = c.cause;
        failure.network = c.network;
        EXPECT_EQ(FailureReasonCode(ReasonOfPortFailure(failure)), c.code)
            << "kind " << static_cast<int>(c.kind) << ", network "
            << (c.network ? std::to_string(static_cast<int>(*c.network)) : "none");
    }
}

}  // namespace
}  // namespace quav
