#include <gtest/gtest.h>

#include "download/failure_message.h"

namespace quav {
namespace {

// The command line's result and a job step's report both keep what failed
// first as the message; nothing told later is lost.
TEST(FailureMessage, TheFirstIsTheMessageLaterOnesJoinTheDetail)
{
    FailureMessage failure;
    failure.Add("Send failed", "COM1: Input/output error\n1024 bytes sent");
    EXPECT_EQ(failure.message, "Send failed");
    EXPECT_EQ(failure.detail, "COM1: Input/output error\n1024 bytes sent");

    failure.Add("Can't write the trace", "trace.txt: No space left on device");
    failure.Add("cancelled");
    EXPECT_EQ(failure.message, "Send failed");
    EXPECT_EQ(failure.detail,
              "COM1: Input/output error\n1024 bytes sent\nCan't write the trace: trace.txt: No space left on device\n"
              "cancelled");

    FailureMessage bare;
    bare.Add("Open port failed");
    bare.Add("Can't write the trace", "trace.txt: Permission denied");
    EXPECT_EQ(bare.message, "Open port failed");
    EXPECT_EQ(bare.detail, "Can't write the trace: trace.txt: Permission denied");
}

}  // namespace
}  // namespace quav
